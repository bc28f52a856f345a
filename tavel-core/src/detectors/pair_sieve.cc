// How the sieve tests 32 positions at once. A pair of class c stands at i when bit c is set in
// both first_classes_[text[i]] and second_classes_[text[i + 1]]: two table reads per position,
// too slow to make at every byte. A byte shuffle (PSHUFB) reads a table of 16 entries for 32 bytes
// in one instruction, indexed by each byte's low four bits; 256-entry tables do not fit it, but
// per-nibble tables do. first_low_[n] has bit c when some opening byte of class c has the low
// nibble n, first_high_[n] when one has the high nibble n. Shuffling first_low_ by every byte's
// low nibble and first_high_ by its high nibble, then AND-ing the two, gives per byte the classes
// that hold some opening byte with that low nibble and some with that high nibble; the same with
// the second-byte tables over the bytes one further, AND-ed in, gives per position the classes
// whose pair may start there. A table entry holds 8 class bits, so classes 0-7 and 8-15 take a
// shuffle each.
//
// The test never misses a pair: an opening byte's own nibbles are among its class's. It may admit
// more, when a class's bytes are not all the combinations of their nibbles: "A" then one of
// "3KGIRNS" has second nibbles {2,3,7,9,B,E} low and {3,4,5} high, so "A7" passes too. The byte
// tables then decide each position that passed, as the pass goes, so that what a block keeps, its
// mask of positions and its classes, is exact. In ordinary text few positions pass.
#include "detectors/pair_sieve.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define TAVEL_PAIR_SIEVE_SHUFFLE 1
#endif

namespace tavel {
namespace {

constexpr std::size_t kBlock = PairSieve::kBlockBytes;
constexpr std::size_t kStep = 32;

// Notes the classes of `classes` in `block`.
void mark(std::uint64_t* class_blocks, std::size_t words, std::size_t block, unsigned classes) {
  for (; classes != 0; classes &= classes - 1) {
    const auto c = static_cast<std::size_t>(__builtin_ctz(classes));
    class_blocks[c * words + block / 64] |= std::uint64_t{1} << (block % 64);
  }
}

// The tables of shuffle_tables_, in their order there.
enum NibbleTable : std::size_t { kFirstLow, kFirstHigh, kSecondLow, kSecondHigh };

#if defined(TAVEL_PAIR_SIEVE_SHUFFLE)
// The nibble tables of one half of the classes, loaded.
struct HalfTables {
  __m256i first_low;
  __m256i first_high;
  __m256i second_low;
  __m256i second_high;
};

__attribute__((target("avx2"))) inline __m256i load_table(const std::uint8_t* tables,
                                                          NibbleTable which, std::size_t half) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(tables + (which * 2 + half) * 32));
}

__attribute__((target("avx2"))) inline HalfTables load_half(const std::uint8_t* tables,
                                                            std::size_t half) {
  return {load_table(tables, kFirstLow, half), load_table(tables, kFirstHigh, half),
          load_table(tables, kSecondLow, half), load_table(tables, kSecondHigh, half)};
}

// The low and high nibbles of 32 bytes.
struct Nibbles {
  __m256i low;
  __m256i high;
};

__attribute__((target("avx2"))) inline Nibbles nibbles_of(const unsigned char* data) {
  const __m256i mask = _mm256_set1_epi8(0x0F);
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
  return {_mm256_and_si256(bytes, mask), _mm256_and_si256(_mm256_srli_epi16(bytes, 4), mask)};
}

// Per position, the classes of a half whose pair may start there, from the nibbles of the 32 bytes
// at the positions and of the 32 after each.
__attribute__((target("avx2"))) inline __m256i shuffled_classes(const HalfTables& tables,
                                                                const Nibbles& here,
                                                                const Nibbles& next) {
  const __m256i firsts = _mm256_and_si256(_mm256_shuffle_epi8(tables.first_low, here.low),
                                          _mm256_shuffle_epi8(tables.first_high, here.high));
  const __m256i seconds = _mm256_and_si256(_mm256_shuffle_epi8(tables.second_low, next.low),
                                           _mm256_shuffle_epi8(tables.second_high, next.high));
  return _mm256_and_si256(firsts, seconds);
}

// Bit k: some class is set at byte k.
__attribute__((target("avx2"))) inline std::uint32_t lanes_with_classes(__m256i classes) {
  return ~static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
}

// Bit k: a pair of some class of the sieve (classes 0-7, or all 16 with `kTwoHalves`) may start
// at data[k], for the 32 positions from `data`; data[32] must be readable.
template <bool kTwoHalves>
__attribute__((target("avx2"))) inline std::uint32_t passed_lanes(const unsigned char* data,
                                                                  const HalfTables& low_classes,
                                                                  const HalfTables& high_classes) {
  const Nibbles here = nibbles_of(data);
  const Nibbles next = nibbles_of(data + 1);
  __m256i passed = shuffled_classes(low_classes, here, next);
  if constexpr (kTwoHalves) {
    passed = _mm256_or_si256(passed, shuffled_classes(high_classes, here, next));
  }
  return lanes_with_classes(passed);
}

// PairSieve::sieve over the whole blocks of `text` that leave a byte after them; returns where it
// stopped.
template <bool kTwoHalves>
__attribute__((target("avx2"))) std::size_t sieve_whole_blocks(
    std::string_view text, const std::uint8_t* tables,
    const std::array<std::uint16_t, 256>& first_classes,
    const std::array<std::uint16_t, 256>& second_classes, std::uint64_t* positions,
    std::size_t words, std::uint64_t* class_blocks) {
  const HalfTables low_classes = load_half(tables, 0);
  const HalfTables high_classes = load_half(tables, 1);
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  for (; at + kBlock + 1 <= text.size(); at += kBlock) {
    std::uint64_t passed = passed_lanes<kTwoHalves>(data + at, low_classes, high_classes) |
                           static_cast<std::uint64_t>(passed_lanes<kTwoHalves>(
                               data + at + kStep, low_classes, high_classes))
                               << kStep;
    std::uint64_t pairs = 0;
    unsigned classes = 0;
    for (; passed != 0; passed &= passed - 1) {
      const auto i = static_cast<std::size_t>(__builtin_ctzll(passed));
      const unsigned pair = first_classes[data[at + i]] & second_classes[data[at + i + 1]];
      pairs |= static_cast<std::uint64_t>(pair != 0) << i;
      classes |= pair;
    }
    positions[at / kBlock] = pairs;
    if (classes != 0) mark(class_blocks, words, at / kBlock, classes);
  }
  return at;
}
#endif

}  // namespace

void PairSieve::add(std::size_t index, const PairClass& pair_class) {
  const auto bit = static_cast<std::uint16_t>(1u << index);
  for (const char c : pair_class.firsts) {
    const auto byte = static_cast<unsigned char>(c);
    first_classes_[byte] |= bit;
    first_low_[byte & 0x0F] |= bit;
    first_high_[byte >> 4] |= bit;
  }
  for (const char c : pair_class.seconds) {
    const auto byte = static_cast<unsigned char>(c);
    second_classes_[byte] |= bit;
    second_low_[byte & 0x0F] |= bit;
    second_high_[byte >> 4] |= bit;
  }
}

void PairSieve::finish() {
  const std::array<const std::array<std::uint16_t, 16>*, 4> tables = {&first_low_, &first_high_,
                                                                      &second_low_, &second_high_};
  for (std::size_t which = 0; which < tables.size(); ++which) {
    for (std::size_t half = 0; half < 2; ++half) {
      for (std::size_t k = 0; k < 32; ++k) {
        shuffle_tables_[(which * 2 + half) * 32 + k] =
            static_cast<std::uint8_t>((*tables[which])[k % 16] >> (8 * half));
      }
    }
  }
#if defined(TAVEL_PAIR_SIEVE_SHUFFLE)
  shuffles_ = __builtin_cpu_supports("avx2");
#endif
}

void PairSieve::sieve(std::string_view text, std::uint64_t* positions, std::size_t words,
                      std::uint64_t* class_blocks) const {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
#if defined(TAVEL_PAIR_SIEVE_SHUFFLE)
  if (shuffles_) {
    const auto sieve_blocks =
        class_count_ > 8 ? sieve_whole_blocks<true> : sieve_whole_blocks<false>;
    at = sieve_blocks(text, shuffle_tables_.data(), first_classes_, second_classes_, positions,
                      words, class_blocks);
  }
#endif
  // Byte by byte from a block's start to the end.
  std::fill(positions + at / kBlock, positions + text.size() / kBlock + 1, 0);
  for (; at + 1 < text.size(); ++at) {
    const unsigned pair = first_classes_[data[at]] & second_classes_[data[at + 1]];
    positions[at / kBlock] |= static_cast<std::uint64_t>(pair != 0) << (at % kBlock);
    mark(class_blocks, words, at / kBlock, pair);
  }
}

SievedText::SievedText(const PairSieve& sieve, std::string_view text)
    : sieve_(&sieve),
      text_(text),
      // Every block's word is written by the sieve, never read first.
      positions_(std::make_unique_for_overwrite<std::uint64_t[]>(
          text.size() / PairSieve::kBlockBytes + 1)),
      words_((text.size() / PairSieve::kBlockBytes + 64) / 64),
      class_blocks_(sieve.class_count() * words_) {
  sieve.sieve(text, positions_.get(), words_, class_blocks_.data());
}

}  // namespace tavel
