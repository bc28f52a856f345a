// The texts of the entries lie back to back in the arena, in entry order, so a record holds only
// where each of its texts starts: a text ends where the next one starts, the last text of the
// last entry at the end of the arena.
//
// The index is open addressing with linear probing over a power-of-two array of slots, kept at
// most 7/8 full: the index is small, so a probe mostly stays in cache, and the few more slots a
// probe passes through are next to each other. A slot holds an entry's number and the low 32 bits
// of its key's hash: those bits place the entry (slot = hash & mask, never more than 32 bits since
// the table holds fewer than 2^31 entries) and filter the entries of a probe before any text is
// compared. Entries are never removed one by one, so a probe ends at the first free slot.
#include "tavel/wiped_table.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <tuple>

#include "tavel/wiped_string.h"

namespace tavel {
namespace {

constexpr std::size_t kMaxEntries = std::size_t{1} << 31;
constexpr std::size_t kFirstArenaBytes = 256;
constexpr std::size_t kFirstSlots = 8;
// Room to spare is given back when it is more than this share of what is held (1/8), and a
// reservation that grows a block grows it by at least that much: a run that adds a little to a
// large table then copies it only once in many runs, and what it leaves is not given back.
constexpr std::size_t kSpareShare = 8;

// The most entries an index of `slots` slots holds.
std::size_t entries_held(std::size_t slots) { return slots / 8 * 7; }

// The fewest slots, a power of two, that hold `entries` entries.
std::size_t slots_for(std::size_t entries) {
  std::size_t slots = kFirstSlots;
  while (entries_held(slots) < entries) slots *= 2;
  return slots;
}

}  // namespace

WipedArena::WipedArena(WipedArena&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

WipedArena& WipedArena::operator=(WipedArena&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

WipedArena::~WipedArena() { clear(); }

void WipedArena::reserve(std::size_t bytes) {
  if (bytes > capacity_) reallocate(std::max(bytes, size_ + size_ / kSpareShare), {});
}

void WipedArena::give_back_spare_room() {
  if (capacity_ - size_ <= size_ / kSpareShare) return;
  if (size_ == 0) {
    clear();
  } else {
    reallocate(size_, {});
  }
}

void WipedArena::append(std::span<const std::string_view> texts) {
  std::size_t total = 0;
  for (std::string_view text : texts) total += text.size();
  if (total > capacity_ - size_) {
    // Half as much again: room for what comes next without doubling a large block.
    reallocate(std::max({size_ + total, capacity_ + capacity_ / 2, kFirstArenaBytes}), texts);
  } else {
    for (std::string_view text : texts) {
      if (text.empty()) continue;
      memcpy(data_ + size_, text.data(), text.size());
      size_ += text.size();
    }
  }
}

void WipedArena::reallocate(std::size_t capacity, std::span<const std::string_view> texts) {
  char* data = static_cast<char*>(::operator new(capacity));
  std::size_t size = size_;
  if (size != 0) memcpy(data, data_, size);
  // Before the old block goes: a text may lie in it.
  for (std::string_view text : texts) {
    if (text.empty()) continue;
    memcpy(data + size, text.data(), text.size());
    size += text.size();
  }
  clear();
  data_ = data;
  size_ = size;
  capacity_ = capacity;
}

void WipedArena::clear() noexcept {
  if (data_ == nullptr) return;
  // Only the first size_ bytes were ever written.
  wipe_bytes(data_, size_);
  ::operator delete(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

template <typename Entry>
void BasicWipedTable<Entry>::reserve(std::size_t entries, std::size_t text_bytes) {
  fit_index(entries);
  if (entries > records_.capacity()) {
    records_.reserve(std::max(entries, records_.size() + records_.size() / kSpareShare));
  }
  arena_.reserve(text_bytes);
}

template <typename Entry>
void BasicWipedTable<Entry>::give_back_spare_room() {
  arena_.give_back_spare_room();
  if (records_.capacity() - records_.size() > records_.size() / kSpareShare) {
    records_.shrink_to_fit();
  }
}

template <typename Entry>
void BasicWipedTable<Entry>::clear() noexcept {
  arena_.clear();
  records_ = std::vector<Record>();
  slots_ = std::vector<Slot>();
}

template <typename Entry>
typename BasicWipedTable<Entry>::HashedKey BasicWipedTable<Entry>::prefetch(const Key& key) const {
  const HashedKey hashed_key = hashed(key);
  if (!slots_.empty()) __builtin_prefetch(&slots_[hashed_key.hash_ & (slots_.size() - 1)]);
  return hashed_key;
}

template <typename Entry>
std::optional<Entry> BasicWipedTable<Entry>::find(const HashedKey& key) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[slot_of(key)];
  if (slot.entry == 0) return std::nullopt;
  return entry_at(slot.entry - 1);
}

template <typename Entry>
std::pair<Entry, bool> BasicWipedTable<Entry>::try_emplace(const HashedKey& hashed_key,
                                                           std::string_view value) {
  if (size() + 1 >= kMaxEntries) throw std::length_error("too many entries in a wiped table");
  fit_index(size() + 1);
  Slot& slot = slots_[slot_of(hashed_key)];
  if (slot.entry != 0) return {entry_at(slot.entry - 1), false};

  const Key& key = hashed_key.key_;
  std::array<std::string_view, kKeyParts + 1> texts;
  for (std::size_t i = 0; i < kKeyParts; ++i) texts[i] = key[i];
  texts[kKeyParts] = value;
  Record record;
  std::size_t start = arena_.size();
  for (std::size_t i = 0; i <= kKeyParts; ++i) {
    record.starts[i] = start;
    start += texts[i].size();
  }
  records_.push_back(record);
  try {
    arena_.append(texts);
  } catch (...) {
    records_.pop_back();
    throw;
  }
  slot = {static_cast<std::uint32_t>(records_.size()), hashed_key.hash_};
  return {entry_at(records_.size() - 1), true};
}

template <typename Entry>
Entry BasicWipedTable<Entry>::entry_at(std::size_t index) const {
  const Record& record = records_[index];
  const std::size_t end =
      index + 1 < records_.size() ? records_[index + 1].starts[0] : arena_.size();
  std::array<std::string_view, kKeyParts + 1> texts;
  for (std::size_t i = 0; i <= kKeyParts; ++i) {
    const std::size_t text_end = i < kKeyParts ? record.starts[i + 1] : end;
    texts[i] = arena_.view(record.starts[i], text_end - record.starts[i]);
  }
  return std::apply([](auto... text) { return Entry{text...}; }, texts);
}

template <typename Entry>
typename BasicWipedTable<Entry>::HashedKey BasicWipedTable<Entry>::hashed(const Key& key) const {
  if constexpr (kKeyParts == 1) {
    return HashedKey(key, static_cast<std::uint32_t>(hash_(key[0])));
  } else {
    return HashedKey(key, static_cast<std::uint32_t>(hash_(key[0], key[1])));
  }
}

template <typename Entry>
bool BasicWipedTable<Entry>::holds_key(const Record& record, const Key& key) const {
  for (std::size_t i = 0; i < kKeyParts; ++i) {
    const std::size_t size = record.starts[i + 1] - record.starts[i];
    if (arena_.view(record.starts[i], size) != key[i]) return false;
  }
  return true;
}

template <typename Entry>
std::size_t BasicWipedTable<Entry>::slot_of(const HashedKey& key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key.hash_ & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == 0) return at;
    if (slot.hash == key.hash_ && holds_key(records_[slot.entry - 1], key.key_)) return at;
  }
}

template <typename Entry>
void BasicWipedTable<Entry>::fit_index(std::size_t entries) {
  if (entries <= entries_held(slots_.size())) return;
  std::vector<Slot> slots(slots_for(entries), Slot{0, 0});
  const std::size_t mask = slots.size() - 1;
  for (const Slot& slot : slots_) {
    if (slot.entry == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots[at].entry != 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
  slots_ = std::move(slots);
}

template class BasicWipedTable<WipedEntry>;
template class BasicWipedTable<ForwardEntry>;

}  // namespace tavel
