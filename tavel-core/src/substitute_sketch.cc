// Both kinds of hashed keys share one array of bits: a run of three bytes is its bytes under a
// tag of its own, a continuation packs the first two bytes, the prefix's length (bounded by a
// mask: a longer prefix shares the bits of a shorter one, which only makes a test say yes more
// often), its last byte and the next byte. The hash is a multiplication keeping the high bits:
// substitutes repeat a few shapes, so a few thousand keys at most set bits in a session, and the
// array of 2^20 bits stays sparse. It is not seeded: a key that another's bit covers only costs
// the caller a few lookups.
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

constexpr int kHashedBits = 20;
constexpr int kRecentBits = 10;
constexpr std::uint64_t kRunTag = std::uint64_t{1} << 63;
constexpr std::uint64_t kLengthMask = 0xFFFFFF;

std::uint64_t run_key(unsigned char a, unsigned char b, unsigned char c) {
  return kRunTag | std::uint64_t{a} << 16 | std::uint64_t{b} << 8 | c;
}

std::uint64_t continuation_key(unsigned char first, unsigned char second, std::size_t length,
                               unsigned char last, unsigned char next) {
  return std::uint64_t{first} << 56 | std::uint64_t{second} << 48 |
         (std::uint64_t{length} & kLengthMask) << 16 | std::uint64_t{last} << 8 | next;
}

std::size_t hashed_bit(std::uint64_t key) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kHashedBits));
}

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

std::size_t pair_bit(unsigned char first, unsigned char second) {
  return std::size_t{first} << 8 | second;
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
  for (std::size_t i = first; i < last; ++i) {
    set(hashed_, hashed_bit(run_key(bytes[i - 2], bytes[i - 1], bytes[i])));
    set(hashed_, hashed_bit(continuation_key(bytes[0], bytes[1], i, bytes[i - 1], bytes[i])));
  }
}

bool SubstituteSketch::starts_with_pair(char first, char second) const {
  return !first_pairs_.empty() &&
         has_first_pair(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
}

bool SubstituteSketch::has_first_pair(unsigned char first, unsigned char second) const {
  const std::size_t bit = pair_bit(first, second);
  return (first_pairs_[bit / 64] >> (bit % 64) & 1) != 0;
}

bool SubstituteSketch::has_hashed(std::uint64_t key) const {
  const std::size_t bit = hashed_bit(key);
  return (hashed_[bit / 64] >> (bit % 64) & 1) != 0;
}

bool SubstituteSketch::may_run_into(std::string_view text, std::size_t from, std::size_t at) const {
  if (first_pairs_.empty()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (has_first_pair(bytes[at - 1], bytes[at])) return true;
  return at - from >= 2 && has_hashed(run_key(bytes[at - 2], bytes[at - 1], bytes[at]));
}

bool SubstituteSketch::may_continue(std::string_view prefix, char next) const {
  if (first_pairs_.empty()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(prefix.data());
  const auto after = static_cast<unsigned char>(next);
  if (prefix.size() == 1) return has_first_pair(bytes[0], after);
  return has_hashed(
      continuation_key(bytes[0], bytes[1], prefix.size(), bytes[prefix.size() - 1], after));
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
