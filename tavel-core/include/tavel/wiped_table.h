// The session's text tables: (kind label, keyed original) → substitute, substitute → original and
// entity id → original. Every byte of their texts is overwritten with zeros before the memory
// holding it goes back to the allocator.
//
// A table keeps all its texts in one byte arena, appended entry after entry; an entry is a small
// record of where its texts start, and lookups go through an open-addressing index. Adding an entry
// therefore allocates nothing once the table is reserved, and a whole table is three blocks. The
// arena is wiped before any of its memory is released: when it grows (the old block), on clear,
// on destruction, when the table gives back its spare room and when another table is moved over
// this one. The records and the index hold no text, only offsets and hash bits.
//
// Keys are hashed with the table's own SeededHash (see seeded_hash.h), so outside input cannot
// crowd one stretch of the index. The index keeps 32 bits of each key's hash, enough to place the
// entry again, so growing the index reads no text.
//
// Entries are only ever added, never changed or removed one by one; `clear` drops them all. The
// views a table hands out (entries, found values) stay valid until its next insertion, reserve,
// give_back_spare_room or clear. Iteration visits the entries in the order they were added.
//
// Movable, not copyable: a table is the one holder of its texts. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tavel/seeded_hash.h"

namespace tavel {

// Texts appended one after another in one block, wiped before the block is released.
class WipedArena {
 public:
  WipedArena() noexcept = default;
  WipedArena(WipedArena&& other) noexcept;
  // Wipes and releases this arena's block before taking over the other's.
  WipedArena& operator=(WipedArena&& other) noexcept;
  WipedArena(const WipedArena&) = delete;
  WipedArena& operator=(const WipedArena&) = delete;
  ~WipedArena();

  // Bytes written so far.
  std::size_t size() const noexcept { return size_; }
  // Room for `bytes` bytes in all, so that appending up to there moves nothing. A block that
  // grows grows by an eighth of what it holds at least.
  void reserve(std::size_t bytes);
  // Moves the bytes to a block of their exact size, wiping the old one, when the room to spare is
  // more than an eighth of them (see BasicWipedTable::give_back_spare_room). Throws
  // std::bad_alloc, leaving the arena as it was.
  void give_back_spare_room();
  // Appends the texts back to back. The texts may lie in this arena themselves. Throws
  // std::bad_alloc, leaving the arena as it was.
  void append(std::span<const std::string_view> texts);
  std::string_view view(std::size_t offset, std::size_t size) const noexcept {
    return {data_ + offset, size};
  }
  // Wipes and releases the block.
  void clear() noexcept;

 private:
  // Moves the bytes to a new block of `capacity` bytes followed by `texts`, then wipes and frees
  // the old block.
  void reallocate(std::size_t capacity, std::span<const std::string_view> texts);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// An entry of a WipedTable: its key and its value.
struct WipedEntry {
  static constexpr std::size_t kKeyParts = 1;
  std::string_view first;
  std::string_view second;
};

// An entry of the forward table: the kind label and the original as keyed (the two parts of the
// key, compared part by part), then the substitute.
struct ForwardEntry {
  static constexpr std::size_t kKeyParts = 2;
  std::string_view label;
  std::string_view key;
  std::string_view second;
};

// A table whose entries are `Entry`: kKeyParts key texts, then a value text.
template <typename Entry>
class BasicWipedTable {
 public:
  static constexpr std::size_t kKeyParts = Entry::kKeyParts;
  using Key = std::array<std::string_view, kKeyParts>;

  // Yields each entry as an Entry of views into the table.
  class Iterator {
   public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Entry operator*() const { return table_->entry_at(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) { return std::exchange(*this, Iterator(table_, index_ + 1)); }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    friend class BasicWipedTable;
    Iterator(const BasicWipedTable* table, std::size_t index) : table_(table), index_(index) {}

    const BasicWipedTable* table_ = nullptr;
    std::size_t index_ = 0;
  };

  BasicWipedTable() = default;
  BasicWipedTable(BasicWipedTable&&) noexcept = default;
  BasicWipedTable& operator=(BasicWipedTable&&) noexcept = default;

  std::size_t size() const noexcept { return records_.size(); }
  bool empty() const noexcept { return records_.empty(); }
  // Bytes of text held, keys and values.
  std::size_t text_bytes() const noexcept { return arena_.size(); }

  // Room for `entries` entries and `text_bytes` bytes of text in all, so that adding up to there
  // rebuilds no index and moves no record; text beyond `text_bytes` still fits, by growth. The
  // texts and records that must move get an eighth more room than they hold at least.
  void reserve(std::size_t entries, std::size_t text_bytes = 0);
  // Gives back the room reserved beyond the entries held, where it is more than an eighth of what
  // they take: the texts move to a block of their exact size (the old one wiped), the records to
  // a vector of their count; the index stays. The copy then costs at most eight times the memory
  // it frees, and a large table that a run adds little to is not copied for it.
  void give_back_spare_room();
  // Drops every entry, wipes the texts and releases the memory.
  void clear() noexcept;

  // A key with its hash in this table, made by `prefetch`. Good for this table only, while the
  // texts of the key live.
  class HashedKey {
   private:
    friend class BasicWipedTable;
    HashedKey(const Key& key, std::uint32_t hash) : key_(key), hash_(hash) {}

    Key key_;
    std::uint32_t hash_;
  };

  // Hashes the key and starts loading the part of the index where it would be, for a lookup or an
  // addition a little later: over a run of keys prepared a few steps ahead, those loads overlap.
  HashedKey prefetch(const Key& key) const;

  // The entry under the key, if any.
  std::optional<Entry> find(const HashedKey& key) const;
  std::optional<Entry> find(const Key& key) const { return find(hashed(key)); }
  std::optional<Entry> find(std::string_view key) const requires(kKeyParts == 1) {
    return find(Key{key});
  }
  // Templates, so that instantiating a one-part table leaves them out (clang 14 would not).
  template <std::size_t Parts = kKeyParts>
  std::optional<Entry> find(std::string_view label, std::string_view key) const
      requires(Parts == 2) {
    return find(Key{label, key});
  }
  bool contains(std::string_view key) const requires(kKeyParts == 1) {
    return find(Key{key}).has_value();
  }

  // Adds the entry unless the key is present; returns the entry under the key (the existing one,
  // value unchanged, or the new one) and whether it was added. The texts may be views into this
  // table. Throws std::bad_alloc (the table unchanged but for reserved room) and
  // std::length_error past 2^31 entries.
  std::pair<Entry, bool> try_emplace(const HashedKey& key, std::string_view value);
  std::pair<Entry, bool> try_emplace(const Key& key, std::string_view value) {
    return try_emplace(hashed(key), value);
  }
  std::pair<Entry, bool> try_emplace(std::string_view key,
                                     std::string_view value) requires(kKeyParts == 1) {
    return try_emplace(Key{key}, value);
  }
  template <std::size_t Parts = kKeyParts>
  std::pair<Entry, bool> try_emplace(std::string_view label, std::string_view key,
                                     std::string_view value) requires(Parts == 2) {
    return try_emplace(Key{label, key}, value);
  }

  // The entry added `index`-th (from 0); requires index < size().
  Entry operator[](std::size_t index) const { return entry_at(index); }
  // Its key alone, read in place (restore reads substitutes at every position of a text).
  std::string_view key_at(std::size_t index) const requires(kKeyParts == 1) {
    const Record& record = records_[index];
    return arena_.view(record.starts[0], record.starts[1] - record.starts[0]);
  }

  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

 private:
  // Where each text of the entry starts in the arena: the key parts, then the value.
  struct Record {
    std::array<std::size_t, kKeyParts + 1> starts;
  };
  // `entry` is the entry's number plus one, 0 for a free slot; `hash` the low bits of its hash.
  struct Slot {
    std::uint32_t entry;
    std::uint32_t hash;
  };

  Entry entry_at(std::size_t index) const;
  HashedKey hashed(const Key& key) const;
  bool holds_key(const Record& record, const Key& key) const;
  // The slot of the key, or the free slot where it would go. Requires a non-empty index.
  std::size_t slot_of(const HashedKey& key) const;
  // Makes the index large enough for `entries` entries.
  void fit_index(std::size_t entries);

  SeededHash hash_;
  WipedArena arena_;
  std::vector<Record> records_;
  std::vector<Slot> slots_;  // a power of two in size, at most 7/8 full; empty before any entry
};

// Text to text: substitute → original, entity id → original.
using WipedTable = BasicWipedTable<WipedEntry>;
// (kind label, keyed original) → substitute.
using ForwardTable = BasicWipedTable<ForwardEntry>;

extern template class BasicWipedTable<WipedEntry>;
extern template class BasicWipedTable<ForwardEntry>;

}  // namespace tavel
