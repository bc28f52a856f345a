#include "detectors/pair_sieve.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TAVEL_PAIR_SIEVE_SHUFFLE 1
#endif

namespace tavel {
namespace {

// Records the positions of `classes` (class bits) at `at`.
void record(std::size_t at, unsigned classes, PairPositions& out) {
  while (classes != 0) {
    out[static_cast<std::size_t>(__builtin_ctz(classes))].push_back(at);
    classes &= classes - 1;
  }
}

#if defined(TAVEL_PAIR_SIEVE_SHUFFLE)
// The nibble tables, each half (classes 0-7, 8-15) as 16 bytes repeated in both lanes.
struct ShuffleTables {
  std::array<std::array<std::uint8_t, 32>, 2> first_low;
  std::array<std::array<std::uint8_t, 32>, 2> first_high;
  std::array<std::array<std::uint8_t, 32>, 2> second_low;
  std::array<std::array<std::uint8_t, 32>, 2> second_high;
};

void split_table(const std::array<std::uint16_t, 16>& table,
                 std::array<std::array<std::uint8_t, 32>, 2>& halves) {
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::size_t k = 0; k < 32; ++k) {
      halves[half][k] = static_cast<std::uint8_t>(table[k % 16] >> (8 * half));
    }
  }
}

__attribute__((target("avx2"))) __m256i load(const std::array<std::uint8_t, 32>& bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// Sieves 32 pairs a step; returns where the steps stopped, for the caller to finish byte by byte.
__attribute__((target("avx2"))) std::size_t sieve_blocks(
    std::string_view text, const ShuffleTables& tables,
    const std::array<std::uint16_t, 256>& first_classes,
    const std::array<std::uint16_t, 256>& second_classes, PairPositions& out) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  __m256i first_low[2];
  __m256i first_high[2];
  __m256i second_low[2];
  __m256i second_high[2];
  for (std::size_t half = 0; half < 2; ++half) {
    first_low[half] = load(tables.first_low[half]);
    first_high[half] = load(tables.first_high[half]);
    second_low[half] = load(tables.second_low[half]);
    second_high[half] = load(tables.second_high[half]);
  }
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  // The step at `at` covers the pairs starting at at..at+31, whose second bytes end at at + 32.
  for (; at + 33 <= text.size(); at += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 1));
    const __m256i here_low = _mm256_and_si256(here, nibble);
    const __m256i here_high = _mm256_and_si256(_mm256_srli_epi16(here, 4), nibble);
    const __m256i next_low = _mm256_and_si256(next, nibble);
    const __m256i next_high = _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble);
    __m256i any = zero;
    for (std::size_t half = 0; half < 2; ++half) {
      const __m256i firsts = _mm256_and_si256(_mm256_shuffle_epi8(first_low[half], here_low),
                                              _mm256_shuffle_epi8(first_high[half], here_high));
      const __m256i seconds = _mm256_and_si256(_mm256_shuffle_epi8(second_low[half], next_low),
                                               _mm256_shuffle_epi8(second_high[half], next_high));
      any = _mm256_or_si256(any, _mm256_and_si256(firsts, seconds));
    }
    auto hits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero)));
    while (hits != 0) {
      const std::size_t i = at + static_cast<std::size_t>(__builtin_ctz(hits));
      record(i, first_classes[data[i]] & second_classes[data[i + 1]], out);
      hits &= hits - 1;
    }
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

PairPositions PairSieve::find_all(std::string_view text) const {
  PairPositions out;
  std::size_t at = 0;
#if defined(TAVEL_PAIR_SIEVE_SHUFFLE)
  if (__builtin_cpu_supports("avx2")) {
    ShuffleTables tables;
    split_table(first_low_, tables.first_low);
    split_table(first_high_, tables.first_high);
    split_table(second_low_, tables.second_low);
    split_table(second_high_, tables.second_high);
    at = sieve_blocks(text, tables, first_classes_, second_classes_, out);
  }
#endif
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  for (; at + 1 < text.size(); ++at) {
    record(at, first_classes_[data[at]] & second_classes_[data[at + 1]], out);
  }
  return out;
}

}  // namespace tavel
