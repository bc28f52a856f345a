// How each search reproduces leftmost-first matching. Every pattern here is a chain of greedy
// runs, each followed by a byte its run's class cannot hold ('.', ':', '/', '@'). A greedy run
// that stops short of the whole class run leaves a class byte where that separator must stand,
// and so does every shorter choice: backtracking can never succeed, so a run matches only when
// it is the whole run (within its bound) and the separator follows. A match is therefore
// decided by its first separator: each occurrence either admits matches starting anywhere in a
// bounded run just before it (the leftmost of them is the match) or admits none. Walking the
// separators left to right yields the leftmost match; the greedy tail after the separator is
// then read off directly. The MAC and UUID layouts are fixed, so each of their separators names
// the one start to try; a French number or a home path starts at its first literal byte.
#include "detectors/patterns/scanners.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "detectors/patterns/pattern_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavel {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t kMaxLabel = 63;
constexpr std::size_t kMaxHexGroup = 4;
constexpr std::size_t kMaxDecimalGroup = 3;
constexpr int kMinColonGroups = 2;
constexpr int kMaxColonGroups = 7;
constexpr std::size_t kMacGroups = 6;
constexpr std::size_t kMacLength = 3 * kMacGroups - 1;
constexpr std::size_t kUuidFirstGroup = 8;
constexpr int kPhoneGroups = 4;
// The separator index keeps at most one position per 32 bytes of text (an eighth of its size in
// four-byte positions), or this many for short texts.
constexpr std::size_t kIndexShare = 32;
constexpr std::size_t kMinIndexCapacity = 4096;
constexpr std::size_t kUuidGroupEnds[] = {8, 13, 18, 23, 36};

// The byte at `pos`, or NUL past the end (NUL belongs to no class and is no separator).
char byte_at(std::string_view text, std::size_t pos) {
  return pos < text.size() ? text[pos] : '\0';
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_one_of<kAlnumBytes>(c); }
bool is_hex(char c) { return is_one_of<kHexBytes>(c); }
bool is_label_byte(char c) { return is_one_of<kLabelBytes>(c); }
bool is_local_part_byte(char c) { return is_one_of<kLocalPartBytes>(c); }
bool is_path_user_byte(char c) { return is_one_of<kPathUserBytes>(c); }
bool is_letter(char c) { return is_one_of<kLetterBytes>(c); }
bool is_scheme_byte(char c) { return is_one_of<kSchemeBytes>(c); }
bool is_mac_separator(char c) { return c == ':' || c == '-'; }
bool is_phone_separator(char c) { return c == ' ' || c == '.' || c == '-'; }
bool is_non_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Calls `record(position)`, in ascending order, for every byte of the text's leading 64-byte
// blocks that is one of `bytes` (at most four); returns where the blocks end. Sixteen bytes are
// compared at once where the processor can.
template <typename Record>
std::size_t for_each_byte_in_blocks(std::string_view text, std::string_view bytes,
                                    Record&& record) {
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kLanes = 4;
  const std::size_t blocks_end = text.size() - text.size() % kBlock;
#if defined(__SSE2__)
  __m128i wanted[kLanes];
  for (std::size_t k = 0; k < kLanes; ++k) {
    wanted[k] = _mm_set1_epi8(bytes[std::min(k, bytes.size() - 1)]);
  }
  for (std::size_t block = 0; block < blocks_end; block += kBlock) {
    std::uint64_t hits = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      const __m128i bytes16 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + block + 16 * lane));
      __m128i equal = _mm_cmpeq_epi8(bytes16, wanted[0]);
      for (std::size_t k = 1; k < kLanes; ++k) {
        equal = _mm_or_si128(equal, _mm_cmpeq_epi8(bytes16, wanted[k]));
      }
      const auto mask = static_cast<std::uint16_t>(_mm_movemask_epi8(equal));
      hits |= static_cast<std::uint64_t>(mask) << (16 * lane);
    }
    for (; hits != 0; hits &= hits - 1) {
      record(block + static_cast<std::size_t>(std::countr_zero(hits)));
    }
  }
  return blocks_end;
#else
  static_cast<void>(bytes);
  static_cast<void>(record);
  return 0;
#endif
}

// kAsk: a non-ASCII character may belong to the class (an Nd digit, a URL character).
enum class Step { kNo, kYes, kAsk };

bool ask_pattern(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match) {
  PatternMatch found;
  if (!pattern.next_match(text, pos, false, found)) return false;
  match = found.whole;
  return true;
}

// --- URLs ---------------------------------------------------------------------------------------

// Position of the first "://" at or after `from`, or npos; found by its last byte, as ':' is
// frequent in technical text.
std::size_t find_scheme_separator(const ScanText& scan, std::size_t from) {
  const std::string_view text = scan.text();
  for (std::size_t slash = scan.find('/', from + 2); slash != npos;
       slash = scan.find('/', slash + 1)) {
    if (text[slash - 1] == '/' && text[slash - 2] == ':') return slash - 2;
  }
  return npos;
}

// --- labels -------------------------------------------------------------------------------------

// End of the greedy label starting at the alphanumeric byte `start`: the longest stretch of at
// most 63 label bytes from `start` that ends in a letter or digit.
std::size_t label_end(std::string_view text, std::size_t start) {
  const std::size_t limit = std::min(text.size(), start + kMaxLabel);
  std::size_t end = start + 1;
  while (end < limit && is_label_byte(text[end])) ++end;
  while (!is_alnum(text[end - 1])) --end;  // stops at `start` at the latest
  return end;
}

// Whether a '.' at `dot` starts a further label.
bool opens_label(std::string_view text, std::size_t dot) {
  return byte_at(text, dot) == '.' && is_alnum(byte_at(text, dot + 1));
}

// End of the greedy `(?:\.label)+` from the '.' at `dot`, which opens a label.
std::size_t dotted_labels_end(std::string_view text, std::size_t dot) {
  std::size_t end = dot;
  while (opens_label(text, end)) end = label_end(text, end + 1);
  return end;
}

// --- colon groups -------------------------------------------------------------------------------

// End of the greedy `(?::[0-9A-Fa-f]{0,4}){2,7}` from the ':' at `colon`; npos with fewer than
// two groups.
std::size_t colon_groups_end(std::string_view text, std::size_t colon) {
  std::size_t end = colon;
  int groups = 0;
  while (groups < kMaxColonGroups && byte_at(text, end) == ':') {
    ++end;
    const std::size_t limit = std::min(text.size(), end + kMaxHexGroup);
    while (end < limit && is_hex(text[end])) ++end;
    ++groups;
  }
  return groups >= kMinColonGroups ? end : npos;
}

// Leftmost start, not before `floor`, of a run of at most four hexadecimal digits ending at
// `colon`.
std::size_t hex_group_start(std::string_view text, std::size_t colon, std::size_t floor) {
  const std::size_t limit = std::max(floor, colon - std::min(colon, kMaxHexGroup));
  std::size_t start = colon;
  while (start > limit && is_hex(text[start - 1])) --start;
  return start;
}

// --- decimal groups -----------------------------------------------------------------------------

// The greedy `\d{1,max}` at `pos` over ASCII digits: its end, kNo when it is empty, kAsk when a
// non-ASCII character could lengthen it.
Step digit_group(std::string_view text, std::size_t pos, std::size_t max, std::size_t& end) {
  std::size_t count = 0;
  while (count < max && is_ascii_digit(byte_at(text, pos + count))) ++count;
  if (count < max && is_non_ascii(byte_at(text, pos + count))) return Step::kAsk;
  end = pos + count;
  return count == 0 ? Step::kNo : Step::kYes;
}

// `\d{1,3}` then `separator` at `pos`; on success `pos` moves past the separator. A group of
// three digits followed by anything else fails whatever that is.
Step digit_group_then(std::string_view text, std::size_t& pos, char separator) {
  std::size_t end = pos;
  const Step step = digit_group(text, pos, kMaxDecimalGroup, end);
  if (step != Step::kYes) return step;
  if (byte_at(text, end) != separator) return Step::kNo;
  pos = end + 1;
  return Step::kYes;
}

// `\d{2}` at `pos`; on success `pos` moves past it.
Step digit_pair(std::string_view text, std::size_t& pos) {
  for (int digit = 0; digit < 2; ++digit, ++pos) {
    const char c = byte_at(text, pos);
    if (is_non_ascii(c)) return Step::kAsk;
    if (!is_ascii_digit(c)) return Step::kNo;
  }
  return Step::kYes;
}

// The first `\d{1,3}` of a dotted quad, ending at the '.' at `dot`: its leftmost start not before
// `floor`, in `start`.
Step leading_digit_group(std::string_view text, std::size_t dot, std::size_t floor,
                         std::size_t& start) {
  start = dot;
  while (start > floor && dot - start < kMaxDecimalGroup && is_ascii_digit(text[start - 1])) {
    --start;
  }
  if (start > floor && dot - start < kMaxDecimalGroup && is_non_ascii(text[start - 1])) {
    return Step::kAsk;
  }
  return start == dot ? Step::kNo : Step::kYes;
}

// The part of a dotted quad after its first '.', `(?:\.\d{1,3}){3}` without that '.', then
// `tail`: the groups as far as `tail` decides, `end` past the whole match.
template <typename Tail>
Step dotted_quad_rest(std::string_view text, std::size_t dot, Tail&& tail, std::size_t& end) {
  std::size_t pos = dot + 1;
  for (int group = 0; group < 2; ++group) {
    const Step step = digit_group_then(text, pos, '.');
    if (step != Step::kYes) return step;
  }
  return tail(pos, end);
}

// Walks the '.' of `text` from `pos`: the first whose dotted quad `rest` admits gives the match.
template <typename Rest>
bool scan_dotted_quads(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match,
                       Rest&& rest) {
  const std::string_view text = scan.text();
  for (std::size_t dot = scan.find('.', pos); dot != npos; dot = scan.find('.', dot + 1)) {
    std::size_t end = 0;
    const Step after = dotted_quad_rest(text, dot, rest, end);
    if (after == Step::kNo) continue;
    std::size_t start = 0;
    const Step before = leading_digit_group(text, dot, pos, start);
    if (before == Step::kNo) continue;
    if (before == Step::kAsk || after == Step::kAsk) return ask_pattern(pattern, text, pos, match);
    match = {start, end};
    return true;
  }
  return false;
}

}  // namespace

ScanText::ScanText(std::string_view text, bool index_separators)
    : text_(text), indexed_(index_separators && text.size() <= UINT32_MAX) {}

void ScanText::index_group(std::string_view group) const {
  const std::size_t most = std::max(kMinIndexCapacity, text_.size() / kIndexShare);
  const std::size_t first_slot = kIndexedBytes.find(group);
  const auto slots = std::span(indexed_bytes_).subspan(first_slot, group.size());
  // Room for the most at once: only the pages filled are touched, and no regrowth copies. A list
  // that would outgrow it stays full until the pass ends, then gives way to direct searches.
  for (Occurrences& occurrences : slots) {
    occurrences.found = true;
    occurrences.positions.reserve(most);
  }
  const auto record = [&](std::size_t at) {
    Occurrences& occurrences = indexed_bytes_[static_cast<std::size_t>(indexed_slot(text_[at]))];
    if (occurrences.positions.size() < most) {
      occurrences.positions.push_back(static_cast<std::uint32_t>(at));
    } else {
      occurrences.dense = true;
    }
  };
  const std::size_t blocks_end = for_each_byte_in_blocks(text_, group, record);
  for (std::size_t at = blocks_end; at < text_.size(); ++at) {
    if (group.find(text_[at]) != std::string_view::npos) record(at);
  }
  for (Occurrences& occurrences : slots) {
    if (occurrences.dense) occurrences.positions = {};
  }
}

void ScanText::seek(Occurrences& occurrences, std::size_t from) {
  const std::vector<std::uint32_t>& positions = occurrences.positions;
  occurrences.cursor = static_cast<std::size_t>(
      std::lower_bound(positions.begin(), positions.end(), from) - positions.begin());
}

bool scan_url(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  for (std::size_t colon = find_scheme_separator(scan, pos); colon != npos;
       colon = find_scheme_separator(scan, colon + 1)) {
    // The scheme: a letter, then 1 to 20 scheme bytes running up to the "://".
    const std::size_t floor = std::max(pos, colon - std::min(colon, kLongestScheme));
    std::size_t start = colon;
    while (start > floor && is_scheme_byte(text[start - 1])) --start;
    while (start + 2 <= colon && !is_letter(text[start])) ++start;
    if (start + 2 > colon) continue;
    // The tail: every character up to a stop byte. Whether a non-ASCII byte starts a character
    // of the class (valid UTF-8, not White_Space) is the pattern's to say.
    const std::size_t tail = colon + 3;
    std::size_t end = tail;
    while (end < text.size() && !is_non_ascii(text[end]) && !is_one_of<kUrlStopBytes>(text[end])) {
      ++end;
    }
    if (end < text.size() && is_non_ascii(text[end]))
      return ask_pattern(pattern, text, start, match);
    if (end == tail) continue;
    match = {start, end};
    return true;
  }
  return false;
}

bool scan_ipv4(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  return scan_dotted_quads(pattern, scan, pos, match, [&](std::size_t at, std::size_t& end) {
    return digit_group(text, at, kMaxDecimalGroup, end);
  });
}

bool scan_cidr4(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  return scan_dotted_quads(pattern, scan, pos, match, [&](std::size_t at, std::size_t& end) {
    const Step step = digit_group_then(text, at, '/');
    return step == Step::kYes ? digit_group(text, at, 2, end) : step;
  });
}

bool scan_ipv6(const Pattern&, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  for (std::size_t colon = scan.find(':', pos); colon != npos; colon = scan.find(':', colon + 1)) {
    const std::size_t end = colon_groups_end(text, colon);
    if (end == npos) continue;
    match = {hex_group_start(text, colon, pos), end};
    return true;
  }
  return false;
}

bool scan_cidr6(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  for (std::size_t colon = scan.find(':', pos); colon != npos; colon = scan.find(':', colon + 1)) {
    const std::size_t slash = colon_groups_end(text, colon);
    if (slash == npos) continue;
    // Groups that stop before a byte other than ':' stop there from every later ':' up to it
    // too, so those colons fail alike.
    const bool skip_inner_colons = byte_at(text, slash) != ':';
    std::size_t end = 0;
    const Step prefix =
        byte_at(text, slash) == '/' ? digit_group(text, slash + 1, 3, end) : Step::kNo;
    if (prefix == Step::kNo) {
      if (skip_inner_colons) colon = slash;
      continue;
    }
    const std::size_t start = hex_group_start(text, colon, pos);
    if (prefix == Step::kAsk) return ask_pattern(pattern, text, start, match);
    match = {start, end};
    return true;
  }
  return false;
}

bool scan_domain(const Pattern&, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  for (std::size_t dot = scan.find('.', pos); dot != npos; dot = scan.find('.', dot + 1)) {
    if (dot == pos || !is_alnum(text[dot - 1]) || !opens_label(text, dot)) continue;
    // The first label is the whole run of label bytes before the '.', of at most 63 bytes.
    const std::size_t floor = std::max(pos, dot - std::min(dot, kMaxLabel));
    std::size_t start = dot - 1;
    while (start > floor && is_label_byte(text[start - 1])) --start;
    while (!is_alnum(text[start])) ++start;
    match = {start, dotted_labels_end(text, dot)};
    return true;
  }
  return false;
}

bool scan_email(const Pattern&, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  for (std::size_t at = text.find('@', pos); at != npos; at = text.find('@', at + 1)) {
    if (at == pos || !is_local_part_byte(text[at - 1]) || !is_alnum(byte_at(text, at + 1))) {
      continue;
    }
    // The host's first label must be the whole run of label bytes up to a '.'.
    const std::size_t host = at + 1;
    std::size_t dot = host;
    while (dot < text.size() && dot - host <= kMaxLabel && is_label_byte(text[dot])) ++dot;
    if (dot - host > kMaxLabel || !is_alnum(text[dot - 1]) || !opens_label(text, dot)) continue;
    std::size_t start = at - 1;
    while (start > pos && is_local_part_byte(text[start - 1])) --start;
    match = {start, dotted_labels_end(text, dot)};
    return true;
  }
  return false;
}

bool scan_mac(const Pattern&, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  // Every match has a separator at its third byte: the ':' and '-' are visited in text order.
  std::size_t colon = scan.find(':', pos + 2);
  std::size_t dash = scan.find('-', pos + 2);
  while (colon != npos || dash != npos) {
    const std::size_t separator = std::min(colon, dash);
    if (separator == colon) {
      colon = scan.find(':', colon + 1);
    } else {
      dash = scan.find('-', dash + 1);
    }
    const std::size_t start = separator - 2;
    if (start + kMacLength > text.size()) return false;
    bool whole = true;
    for (std::size_t group = 0; whole && group < kMacGroups; ++group) {
      const std::size_t at = start + 3 * group;
      whole = is_hex(text[at]) && is_hex(text[at + 1]) &&
              (group == 0 || is_mac_separator(text[at - 1]));
    }
    if (!whole) continue;
    match = {start, start + kMacLength};
    return true;
  }
  return false;
}

bool scan_uuid(const Pattern&, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  // Every match has its first '-' at its ninth byte.
  for (std::size_t dash = scan.find('-', pos + kUuidFirstGroup); dash != npos;
       dash = scan.find('-', dash + 1)) {
    const std::size_t start = dash - kUuidFirstGroup;
    if (start + kUuidGroupEnds[4] > text.size()) return false;
    bool whole = true;
    std::size_t at = start;
    for (const std::size_t group_end : kUuidGroupEnds) {
      for (; whole && at < start + group_end; ++at) whole = is_hex(text[at]);
      if (whole && group_end != kUuidGroupEnds[4]) whole = text[at++] == '-';
    }
    if (!whole) continue;
    match = {start, start + kUuidGroupEnds[4]};
    return true;
  }
  return false;
}

bool scan_phone_fr(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  for (std::size_t zero = scan.find('0', pos); zero != npos; zero = scan.find('0', zero + 1)) {
    const char second = byte_at(text, zero + 1);
    if (second < '1' || second > '9') continue;
    // Each group takes its separator when one stands there: without it a digit would have to.
    std::size_t end = zero + 2;
    Step step = Step::kYes;
    for (int group = 0; group < kPhoneGroups && step == Step::kYes; ++group) {
      if (is_phone_separator(byte_at(text, end))) ++end;
      step = digit_pair(text, end);
    }
    if (step == Step::kNo) continue;
    if (step == Step::kAsk) return ask_pattern(pattern, text, zero, match);
    match = {zero, end};
    return true;
  }
  return false;
}

bool scan_home_path(const Pattern&, const ScanText& scan, std::size_t pos, Span& match) {
  const std::string_view text = scan.text();
  for (std::size_t slash = scan.find('/', pos); slash != npos; slash = scan.find('/', slash + 1)) {
    const std::string_view rest = text.substr(slash + 1);
    const std::size_t user = rest.starts_with("home/")    ? slash + 6
                             : rest.starts_with("Users/") ? slash + 7
                                                          : npos;
    if (user == npos) continue;
    std::size_t end = user;
    while (end < text.size() && is_path_user_byte(text[end])) ++end;
    if (end == user) continue;
    match = {slash, end};
    return true;
  }
  return false;
}

Span home_path_user(std::string_view text, Span match) {
  return {text.find('/', match.start + 1) + 1, match.end};
}

}  // namespace tavel
