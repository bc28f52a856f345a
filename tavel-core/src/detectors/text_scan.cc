/*
 * Byte-level search helpers for the pattern scanners: literal, byte-pair and separator searches,
 * ASCII and simple case-folded word matching, and White_Space runs. The hot searches scan blocks
 * with SSE2 (and, for collecting every separator, AVX2 when the CPU reports it), then finish the
 * tail with a scalar loop that applies the same rule, so both paths give the same positions. The
 * separator rule lives in SeparatorSearch; the AVX2 collector encodes the same rule as two nibble
 * lookup tables. Every search returns a byte position or npos and never checks UTF-8 boundaries.
 */
#include "detectors/text_scan.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavel {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Read as unsigned so that comparisons against bytes from 0x80 upward work.
unsigned char byte_at(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// Only a–z change, so digits and punctuation in a pattern word still compare exactly.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

}  // namespace

// Finds the first `a` over the whole rest, then looks for `b` only before that point, so each byte
// is scanned at most twice and whichever comes first wins.
std::size_t find_either(std::string_view text, std::size_t from, char a, char b) {
  if (from >= text.size()) return kNone;
  const char* begin = text.data() + from;
  const std::size_t length = text.size() - from;
  const void* first_a = std::memchr(begin, a, length);
  const std::size_t limit = first_a != nullptr ? static_cast<const char*>(first_a) - begin : length;
  // When both bytes are equal the second search would find the same byte, so it is skipped.
  const void* first_b = a == b ? nullptr : std::memchr(begin, b, limit);
  const void* hit = first_b != nullptr ? first_b : first_a;
  return hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
                        : kNone;
}

// `last` is the highest position the probe byte may stand at while the whole literal still fits.
// For example, with a text of 20 bytes, a literal of 5 and a probe of 2, last is 17, and a match
// starting at 15 puts its probe byte at 17.
std::size_t find_literal(std::string_view text, std::size_t from, std::string_view literal,
                         std::size_t probe) {
  if (literal.size() > text.size()) return kNone;
  const std::size_t last = text.size() - literal.size() + probe;
  const bool pair = probe + 1 < literal.size();
  // Starting at from + probe keeps every candidate start, at - probe, at or after `from`.
  for (std::size_t at = from + probe; at <= last; ++at) {
    // With only one byte at the probe, find_either is given that byte twice and runs a single
    // memchr.
    at = pair ? find_pair(text, at, literal[probe], literal[probe + 1])
              : find_either(text, at, literal[probe], literal[probe]);
    if (at == kNone || at > last) return kNone;
    // A hit of the probe bytes is only a candidate; the whole literal is compared, and on a
    // mismatch the search resumes one byte further.
    if (text.compare(at - probe, literal.size(), literal) == 0) return at - probe;
  }
  return kNone;
}

// The SSE2 loop needs 65 bytes per step because it reads the byte just after the block; anything
// shorter goes to the scalar loop.
std::size_t find_pair(std::string_view text, std::size_t from, char a, char b) {
  const std::size_t size = text.size();
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i want_a = _mm_set1_epi8(a);
  const __m128i want_b = _mm_set1_epi8(b);
  // 64 bytes a step: a pair at i is `a` at i with `b` at i + 1, the byte after the block included.
  for (; at + 65 <= size; at += 64) {
    std::uint64_t firsts = 0;
    std::uint64_t seconds = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + 16 * k));
      firsts |= static_cast<std::uint64_t>(
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, want_a))))
                << (16 * k);
      seconds |= static_cast<std::uint64_t>(
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, want_b))))
                 << (16 * k);
    }
    // Shifting `seconds` right by one lines bit i up with byte i + 1. Bit 63 has no partner inside
    // the block, so it takes the byte after the block. For example, `a` at at + 63 and `b` at at +
    // 64 give pairs bit 63.
    const std::uint64_t next = text[at + 64] == b ? 1 : 0;
    const std::uint64_t pairs = firsts & ((seconds >> 1) | (next << 63));
    // The lowest set bit is the earliest pair in the block.
    if (pairs != 0) return at + static_cast<std::size_t>(__builtin_ctzll(pairs));
  }
#endif
  for (; at + 1 < size; ++at) {
    if (text[at] == a && text[at + 1] == b) return at;
  }
  return kNone;
}

namespace {

// Where a separator `a` or `b` stands after a byte that could end a word of `last_letters` (at
// most N letters), close a quoted word or end a white space character, a block of bytes at a time.
// One comparison takes the controls, the space and the quotes: every byte below 0x28.
template <std::size_t N>
class SeparatorSearch {
 public:
  // When `last_letters` is shorter than N, the remaining lanes repeat its last letter. The SIMD
  // loop then always makes N comparisons without adding letters.
  SeparatorSearch(std::string_view text, char a, char b, std::string_view last_letters)
      : text_(text), a_(a), b_(b), last_letters_(last_letters) {
    assert(!last_letters.empty() && last_letters.size() <= N);
#if defined(__SSE2__)
    want_a_ = _mm_set1_epi8(a);
    want_b_ = _mm_set1_epi8(b);
    for (std::size_t i = 0; i < N; ++i) {
      letters_[i] = _mm_set1_epi8(last_letters[std::min(i, last_letters.size() - 1)]);
    }
#endif
  }

  // The separators among text[at..at + 32), at >= 1 (one bit each), when the text holds that
  // block; 0 otherwise.
  static constexpr std::size_t kBlock = 32;
  bool holds_block(std::size_t at) const { return at + kBlock <= text_.size(); }

#if defined(__SSE2__)
  std::uint32_t block(std::size_t at) const { return half_block(at) | (half_block(at + 16) << 16); }
#endif

  // Whether text[at], at >= 1, is a separator.
  bool at(std::size_t at) const {
    // The scalar form of the half_block rule. OR-ing 0x20 maps an upper-case letter onto its lower
    // case, and only letters can map onto a–z.
    const auto before = static_cast<unsigned char>(text_[at - 1]);
    return (text_[at] == a_ || text_[at] == b_) &&
           (before < 0x28 || before > 0x7F ||
            last_letters_.find(static_cast<char>(before | 0x20)) != kNone);
  }

 private:
#if defined(__SSE2__)
  // Loads 16 bytes at `at` and the 16 bytes one before, so `at` must be at least 1.
  std::uint32_t half_block(std::size_t at) const {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + at - 1));
    const __m128i separators =
        _mm_or_si128(_mm_cmpeq_epi8(here, want_a_), _mm_cmpeq_epi8(here, want_b_));
    const __m128i folded = _mm_or_si128(before, _mm_set1_epi8(0x20));
    // Signed: bytes from 0x80 count as below 0x28 too.
    __m128i ends = _mm_cmplt_epi8(before, _mm_set1_epi8(0x28));
    // A byte before the separator counts when it is below 0x28, from 0x80 up, or any case of one
    // of the letters.
    for (std::size_t i = 0; i < N; ++i) {
      ends = _mm_or_si128(ends, _mm_cmpeq_epi8(folded, letters_[i]));
    }
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(separators, ends)));
  }

  __m128i want_a_;
  __m128i want_b_;
  __m128i letters_[N];
#endif
  std::string_view text_;
  char a_;
  char b_;
  std::string_view last_letters_;
};

}  // namespace

std::size_t find_separator_after(std::string_view text, std::size_t from, char a, char b,
                                 std::string_view last_letters) {
  const SeparatorSearch<kMaxLastLetters> search(text, a, b, last_letters);
  std::size_t at = from == 0 ? 1 : from;  // a separator at 0 has no byte before it
#if defined(__SSE2__)
  // Blocks of 32 run while they fit. The first block with a hit gives the answer, and the scalar
  // loop covers the remaining tail.
  for (; search.holds_block(at); at += search.kBlock) {
    const std::uint32_t mask = search.block(at);
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; at < text.size(); ++at) {
    if (search.at(at)) return at;
  }
  return kNone;
}

#if defined(__x86_64__)
namespace {

// Collects the separators of text[1, end) with 32-byte steps, where `end` is the first position
// that ends no whole step; returns `end`. The bytes that may come before a separator form a class
// that two nibble lookups decide exactly: bit 0 holds the bytes below 0x20 and from 0x80, bit 1
// the bytes from 0x20 to 0x27 (the space and the quotes), bit 2 + k both cases of letter k.
__attribute__((target("avx2"))) std::size_t collect_separators_wide(
    std::string_view text, char a, char b, std::string_view last_letters,
    std::vector<std::size_t>& found) {
  alignas(32) std::array<std::uint8_t, 32> low{};
  alignas(32) std::array<std::uint8_t, 32> high{};
  // Both 128-bit lanes get the same tables, because the byte shuffle looks up within each lane.
  for (std::size_t lane = 0; lane < 32; lane += 16) {
    for (std::size_t nibble = 0; nibble < 16; ++nibble) low[lane + nibble] = 1;
    // Bit 0: high nibbles 0, 1 and 8–15 with any low nibble, i.e. bytes 0x00–0x1F and 0x80–0xFF.
    for (const std::size_t nibble : {0, 1, 8, 9, 10, 11, 12, 13, 14, 15}) high[lane + nibble] = 1;
    // Bit 1: high nibble 2 with low nibble 0–7, i.e. 0x20–0x27.
    for (std::size_t nibble = 0; nibble < 8; ++nibble) low[lane + nibble] |= 2;
    high[lane + 2] |= 2;
    for (std::size_t k = 0; k < last_letters.size(); ++k) {
      const auto letter = static_cast<unsigned char>(last_letters[k]);
      // With at most six letters, the bits run from 4 up to 128 and fit a byte. That is why
      // find_all_separators_after allows six letters.
      const auto bit = static_cast<std::uint8_t>(4u << k);
      low[lane + (letter & 0x0F)] |= bit;
      high[lane + (letter >> 4)] |= bit;
      // The high nibble minus 2 is the upper-case form: for example, 'k' 0x6B also marks 0x4B 'K'.
      // The low nibble is shared, so exactly the two cases match.
      high[lane + ((letter >> 4) - 2)] |= bit;
    }
  }
  const __m256i low_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(low.data()));
  const __m256i high_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(high.data()));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i want_a = _mm256_set1_epi8(a);
  const __m256i want_b = _mm256_set1_epi8(b);
  const __m256i zero = _mm256_setzero_si256();
  const char* data = text.data();
  std::size_t at = 1;
  for (; at + 32 <= text.size(); at += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    auto separators = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(here, want_a), _mm256_cmpeq_epi8(here, want_b))));
    // Most blocks hold no `a` or `b`, so the class lookup is done only for blocks that have one.
    if (separators == 0) continue;
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at - 1));
    // A byte is allowed before a separator when its two looked-up nibble entries share a bit. The
    // 16-bit shift is masked back to a nibble, so bits from the neighbouring byte drop out.
    const __m256i classes = _mm256_and_si256(
        _mm256_shuffle_epi8(low_table, _mm256_and_si256(before, nibble)),
        _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(before, 4), nibble)));
    separators &=
        ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, zero)));
    for (; separators != 0; separators &= separators - 1) {
      found.push_back(at + static_cast<std::size_t>(__builtin_ctz(separators)));
    }
  }
  // The caller resumes at this position, so positions stay ascending and none is seen twice.
  return at;
}

}  // namespace
#endif

std::vector<std::size_t> find_all_separators_after(std::string_view text, char a, char b,
                                                   std::string_view last_letters) {
  // Six letters, so that the AVX2 table bits 2 to 7 can hold every letter.
  const SeparatorSearch<kMaxCollectedLetters> search(text, a, b, last_letters);
  std::vector<std::size_t> found;
  std::size_t at = 1;
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) at = collect_separators_wide(text, a, b, last_letters, found);
#endif
#if defined(__SSE2__)
  // After the AVX2 pass fewer than 32 bytes remain and this loop does nothing; without AVX2 it
  // does the block work.
  for (; search.holds_block(at); at += search.kBlock) {
    for (std::uint32_t mask = search.block(at); mask != 0; mask &= mask - 1) {
      found.push_back(at + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
  }
#endif
  for (; at < text.size(); ++at) {
    if (search.at(at)) found.push_back(at);
  }
  return found;
}

bool holds_at(std::string_view text, std::size_t at, std::string_view literal) {
  // Written as a subtraction after the `at` check so that a large `at` cannot overflow `at +
  // size`.
  if (at > text.size() || text.size() - at < literal.size()) return false;
  // Byte by byte: most calls fail on the first byte, sooner than a library call returns.
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (text[at + i] != literal[i]) return false;
  }
  return true;
}

// `lower` must already be lower case: only its a–z bytes also accept their upper case.
bool folded_equal(std::string_view text, std::size_t at, std::string_view lower) {
  if (at > text.size() || text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const char c = text[at + i];
    if (c != lower[i] && c != ascii_upper(lower[i])) return false;
  }
  return true;
}

std::size_t white_space_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const unsigned char c = byte_at(text, at);
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
  // No White_Space character has a lead byte below 0xC2 other than the ASCII ones. A lead byte at
  // the very end cannot complete a sequence.
  if (c < 0xC2 || at + 1 >= text.size()) return 0;
  const unsigned char c1 = byte_at(text, at + 1);
  if (c == 0xC2) return c1 == 0x85 || c1 == 0xA0 ? 2 : 0;
  if (at + 2 >= text.size()) return 0;
  const unsigned char c2 = byte_at(text, at + 2);
  bool space = false;
  if (c == 0xE1) space = c1 == 0x9A && c2 == 0x80;  // U+1680
  if (c == 0xE2 && c1 == 0x80) {                    // U+2000–U+202F
    space = (c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF;
  }
  if (c == 0xE2 && c1 == 0x81) space = c2 == 0x9F;  // U+205F
  if (c == 0xE3) space = c1 == 0x80 && c2 == 0x80;  // U+3000
  return space ? 3 : 0;
}

std::size_t skip_white_space(std::string_view text, std::size_t at) {
  while (const std::size_t length = white_space_length(text, at)) at += length;
  return at;
}

// For example, with "a\xC2\xA0" and end 3: a one-byte space fails at 2, the two-byte U+00A0 fits
// at 1, and then nothing fits before 1, so the answer is 1.
std::size_t white_space_start_before(std::string_view text, std::size_t end) {
  for (;;) {
    std::size_t length = 0;
    for (const std::size_t candidate : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      if (end >= candidate && white_space_length(text, end - candidate) == candidate) {
        length = candidate;
        break;
      }
    }
    if (length == 0) return end;
    end -= length;
  }
}

std::size_t folded_letter_length(std::string_view text, std::size_t at, char lower) {
  if (at >= text.size()) return 0;
  const char c = text[at];
  if (c == lower || c == ascii_upper(lower)) return 1;
  // These need no ASCII check of their own: their lead bytes are never an ASCII letter.
  if (lower == 'k' && holds_at(text, at, kKelvinSign)) return 3;
  if (lower == 's' && holds_at(text, at, kLongS)) return 2;
  return 0;
}

std::size_t match_folded_word(std::string_view text, std::size_t at, std::string_view lower) {
  for (const char c : lower) {
    const std::size_t length = folded_letter_length(text, at, c);
    if (length == 0) return kNone;
    at += length;
  }
  return at;
}

// The Kelvin sign and long s are accepted without regard to which letters the class holds. Letters
// are always members, so 'k' and 's' are among them.
std::size_t TokenClass::char_length(std::string_view text, std::size_t at) const {
  if (at >= text.size()) return 0;
  if (members_[byte_at(text, at)]) return 1;
  if (!folded_) return 0;
  if (holds_at(text, at, kKelvinSign)) return 3;
  return holds_at(text, at, kLongS) ? 2 : 0;
}

ClassRun TokenClass::run(std::string_view text, std::size_t at, std::size_t max_chars) const {
  ClassRun run{at, 0};
  while (run.chars < max_chars) {
    // Checking member bytes here avoids a char_length call for the common ASCII case.
    if (run.end < text.size() && members_[byte_at(text, run.end)]) {
      ++run.end;
    } else if (const std::size_t length = char_length(text, run.end); length != 0) {
      run.end += length;
    } else {
      break;
    }
    // Characters are counted, not bytes: for example, "K" followed by the Kelvin sign, with
    // max_chars 2, ends 4 bytes on with chars 2.
    ++run.chars;
  }
  return run;
}

std::size_t match_folded_word_before(std::string_view text, std::size_t end,
                                     std::string_view lower) {
  // The word is matched backwards from its last letter, and each step moves `end` back by that
  // letter's encoded length.
  for (std::size_t i = lower.size(); i-- > 0;) {
    // A letter's encodings end in different bytes (ASCII, 0xBF, 0xAA), so one at most fits.
    const char want = lower[i];
    if (end >= 1 && (text[end - 1] == want || text[end - 1] == ascii_upper(want))) {
      end -= 1;
    } else if (want == 's' && end >= 2 && holds_at(text, end - 2, kLongS)) {
      end -= 2;
    } else if (want == 'k' && end >= 3 && holds_at(text, end - 3, kKelvinSign)) {
      end -= 3;
    } else {
      return kNone;
    }
  }
  return end;
}

}  // namespace tavel
