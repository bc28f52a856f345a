// The array of hashed bits has 2^20 bits: substitutes repeat a few shapes, so a few thousand keys
// at most set bits in a session, and it stays sparse. The hash is not seeded: a key that another's
// bit covers only costs the caller a few lookups.
//
// Substitutes of one shape come in numbered runs (192.0.2.10, 192.0.2.11, <PERSON_7>, <PERSON_8>).
// The keys that lie within what a substitute shares, at its start or at its end, with the latest
// one of its length and first bytes are that one's keys: each substitute sets the bits of the rest
// only.
#include "tavel/substitute_sketch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace tavel {
namespace {

constexpr int kRecentBits = 10;

// The slot of the latest substitute of this length that begins with the same three bytes.
std::size_t recent_slot(const unsigned char* bytes, std::size_t length) {
  const std::uint32_t head = static_cast<std::uint32_t>(length) << 24 ^
                             std::uint32_t{bytes[0]} << 16 ^ std::uint32_t{bytes[1]} << 8 ^
                             bytes[2];
  return static_cast<std::size_t>((head * 0x9E3779B1U) >> (32 - kRecentBits));
}

static_assert(std::endian::native == std::endian::little, "words are compared byte by byte");

std::uint64_t word_at(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof(word));
  return word;
}

// How many bytes two texts of `length` bytes share from their start, eight at a time.
std::size_t shared_from_start(const char* a, const char* b, std::size_t length) {
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    if (const std::uint64_t differ = word_at(a + at) ^ word_at(b + at); differ != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
    }
  }
  while (at < length && a[at] == b[at]) ++at;
  return at;
}

// How many bytes two texts of `length` bytes share from their end.
std::size_t shared_from_end(const char* a, const char* b, std::size_t length) {
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    const std::size_t word = length - at - 8;
    if (const std::uint64_t differ = word_at(a + word) ^ word_at(b + word); differ != 0) {
      return at + static_cast<std::size_t>(std::countl_zero(differ)) / 8;
    }
  }
  while (at < length && a[length - 1 - at] == b[length - 1 - at]) ++at;
  return at;
}

}  // namespace

SubstituteSketch::SubstituteSketch(SubstituteSketch&& other) noexcept
    : first_pairs_(std::move(other.first_pairs_)),
      hashed_(std::move(other.hashed_)),
      lengths_(std::move(other.lengths_)),
      recent_(other.recent_),
      seen_(other.seen_) {
  other.clear();
}

SubstituteSketch& SubstituteSketch::operator=(SubstituteSketch&& other) noexcept {
  if (this != &other) {
    first_pairs_ = std::move(other.first_pairs_);
    hashed_ = std::move(other.hashed_);
    lengths_ = std::move(other.lengths_);
    recent_ = other.recent_;
    seen_ = other.seen_;
    other.clear();
  }
  return *this;
}

void SubstituteSketch::update(const WipedTable& table) {
  if (table.size() < seen_) clear();
  if (table.size() == seen_) return;
  try {
    if (first_pairs_.empty()) {
      first_pairs_.assign(256 * 256 / 64, 0);
      hashed_.assign((std::size_t{1} << kHashedBits) / 64, 0);
    }
    for (; seen_ < table.size(); ++seen_) insert(table, seen_);
  } catch (...) {
    clear();
    throw;
  }
}

void SubstituteSketch::insert(const WipedTable& table, std::size_t entry) {
  const std::string_view substitute = table.key_at(entry);
  const std::size_t length = substitute.size();
  // One byte runs across no edge.
  if (length < 2) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(substitute.data());
  const auto set = [](Bits& bits, std::size_t bit) {
    bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
  };
  set(first_pairs_, pair_bit(bytes[0], bytes[1]));
  // A prefix of one byte goes on as the first pair says. After the latest substitute like this
  // one (its length, its first bytes), the length is known, and so are the keys that lie wholly
  // within what the two share at their start or at their end.
  std::size_t first = 2;
  std::size_t last = length;
  bool known_length = false;
  if (length >= 3) {
    std::uint32_t& recent = recent_[recent_slot(bytes, length)];
    if (recent != 0) {
      if (const std::string_view before = table.key_at(recent - 1); before.size() == length) {
        known_length = true;
        const std::size_t start = shared_from_start(before.data(), substitute.data(), length);
        // Past the first two bytes, a continuation key also holds the length, the same here.
        if (start >= 2) {
          first = start;
          const std::size_t end = shared_from_end(before.data(), substitute.data(), length);
          if (end > 2) last -= end - 2;
        }
      }
    }
    recent = static_cast<std::uint32_t>(entry + 1);
  }
  if (!known_length) {
    if (const auto at = std::lower_bound(lengths_.begin(), lengths_.end(), length);
        at == lengths_.end() || *at != length) {
      lengths_.insert(at, length);
    }
  }
  // The last three bytes read, as run_key and continuation_key pack them.
  std::uint32_t run = std::uint32_t{bytes[first - 2]} << 8 | bytes[first - 1];
  const std::uint64_t head = continuation_key(bytes[0], bytes[1], 0, 0, 0);
  for (std::size_t i = first; i < last; ++i) {
    run = (run << 8 | bytes[i]) & 0xFFFFFF;
    set(hashed_, hashed_bit(kRunTag | run));
    set(hashed_, hashed_bit(head | (std::uint64_t{i} & kLengthMask) << 16 | (run & 0xFFFF)));
  }
}

void SubstituteSketch::clear() noexcept {
  // Assigning fresh vectors releases (and so wipes) the old storage.
  first_pairs_ = Bits();
  hashed_ = Bits();
  lengths_.clear();
  recent_.fill(0);
  seen_ = 0;
}

}  // namespace tavel
