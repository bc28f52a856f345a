/*
 * Rewrites the engine's regex dialect into RE2 syntax and runs the compiled patterns, with an
 * optional skip ahead by a literal hint. translate_pattern makes one left-to-right pass that
 * tracks whether it is inside a bracket class. The Pattern constructor builds the hint's lead-byte
 * set, translates and compiles, and stores any error rather than throwing. next_match lets
 * next_start jump ahead, runs RE2 unanchored from there, then checks a stripped leading \b and
 * retries. advance_after moves for_each_match past each match.
 */
#include "regex_dialect.h"

#include <array>

#include "tavel/text.h"

namespace tavel {
namespace {

// White_Space, as RE2 has no \p{White_Space}; members only, for splicing into a class.
constexpr std::string_view kWhiteSpaceMembers =
    "\\x{9}-\\x{D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    "\\x{202F}\\x{205F}\\x{3000}";

// Capture pieces kept on the stack for the engine's usual group counts, so a search allocates
// nothing.
constexpr std::size_t kInlinePieces = 8;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Length of a leading run of inline flag groups such as "(?i)" or "(?is)".
std::size_t inline_flags_length(std::string_view pattern) {
  // Each group needs at least one flag letter between "(?" and ")": "(?i)(?s)abc" gives 8, while
  // "(?i:abc)" gives 0 because ':' is no flag letter.
  std::size_t pos = 0;
  while (pattern.substr(pos).starts_with("(?")) {
    std::size_t k = pos + 2;
    while (k < pattern.size() &&
           std::string_view("imsU-").find(pattern[k]) != std::string_view::npos)
      ++k;
    if (k >= pattern.size() || pattern[k] != ')' || k == pos + 2) break;
    pos = k + 1;
  }
  return pos;
}

// Copies an escape that takes a braced argument (\x{..}, \p{..}, \P{..}) or a one-letter one.
std::size_t copy_escape(std::string_view pattern, std::size_t pos, std::string& out) {
  // The caller has already checked that pos + 1 exists. A braced argument runs to its '}' or to
  // the end of the pattern, an unbraced \x takes two more characters, and any other escape is
  // copied as its two characters.
  const char c = pattern[pos + 1];
  std::size_t end = pos + 2;
  if ((c == 'x' || c == 'p' || c == 'P') && end < pattern.size() && pattern[end] == '{') {
    const std::size_t close = pattern.find('}', end);
    end = close == std::string_view::npos ? pattern.size() : close + 1;
  } else if (c == 'x') {
    end = std::min(pattern.size(), end + 2);
  }
  out.append(pattern.substr(pos, end - pos));
  return end;
}

}  // namespace

TranslatedPattern translate_pattern(std::string_view pattern) {
  TranslatedPattern result;
  std::string& out = result.re2_text;
  const std::size_t flags = inline_flags_length(pattern);
  out.append(pattern.substr(0, flags));
  std::size_t pos = flags;
  // Only a \b right after the flag groups is stripped; any later one is copied through as RE2's
  // own.
  if (pattern.substr(pos).starts_with("\\b")) {
    result.leading_word_boundary = true;
    pos += 2;
  }
  bool in_class = false;
  std::size_t class_start = 0;  // position just after "[" or "[^"
  while (pos < pattern.size()) {
    const char c = pattern[pos];
    if (c == '\\') {
      if (pos + 1 >= pattern.size()) {
        result.error = "trailing backslash";
        return result;
      }
      const char e = pattern[pos + 1];
      switch (e) {
        case 'd':
          out += "\\p{Nd}";
          pos += 2;
          continue;
        case 'D':
          out += "\\P{Nd}";
          pos += 2;
          continue;
        case 's':
          // Inside a class the members join it; outside they are wrapped so that the set stays one
          // atom.
          if (in_class) {
            out += kWhiteSpaceMembers;
          } else {
            out += '[';
            out += kWhiteSpaceMembers;
            out += ']';
          }
          pos += 2;
          continue;
        case 'S':
          if (in_class) {
            result.error = "\\S inside a bracket class is not supported";
            return result;
          }
          out += "[^";
          out += kWhiteSpaceMembers;
          out += ']';
          pos += 2;
          continue;
        case 'w':
        case 'W':
        case 'B':
          result.error = std::string("unsupported escape \\") + e;
          return result;
        default:
          // Everything else is copied through, including a non-leading \b and an escaped bracket,
          // so an escaped ']' never reaches the class-closing test below.
          pos = copy_escape(pattern, pos, out);
          continue;
      }
    }
    if (in_class) {
      // The POSIX class's own ']' would otherwise close the outer class; with no ":]" the rest of
      // the pattern is copied.
      if (c == '[' && pattern.substr(pos).starts_with("[:")) {  // POSIX class [:alpha:]
        const std::size_t close = pattern.find(":]", pos + 2);
        const std::size_t end = close == std::string_view::npos ? pattern.size() : close + 2;
        out.append(pattern.substr(pos, end - pos));
        pos = end;
        continue;
      }
      // A ']' right after "[" or "[^" is a member, as in "[]a]", and does not end the class.
      if (c == ']' && pos != class_start) in_class = false;
      out += c;
      ++pos;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out += c;
      ++pos;
      if (pos < pattern.size() && pattern[pos] == '^') {
        out += '^';
        ++pos;
      }
      class_start = pos;
      continue;
    }
    out += c;
    ++pos;
  }
  return result;
}

// lead_non_ascii adds bytes 0x80 to 0xFF, and a hint that names no byte admits all. A translation
// error returns before compiling, so re_ stays null and group_count reports 0.
Pattern::Pattern(std::string_view pattern, LiteralHint hint)
    : hint_literal_(hint.literal), hint_min_lead_(hint.min_lead), hint_max_lead_(hint.max_lead) {
  for (const char c : hint.lead_bytes) hint_lead_bytes_.set(static_cast<unsigned char>(c));
  for (std::size_t b = 0x80; hint.lead_non_ascii && b < 0x100; ++b) hint_lead_bytes_.set(b);
  if (hint_lead_bytes_.none()) hint_lead_bytes_.set();
  TranslatedPattern translated = translate_pattern(pattern);
  if (!translated.error.empty()) {
    error_ = std::move(translated.error);
    return;
  }
  leading_word_boundary_ = translated.leading_word_boundary;
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(64 << 20);  // room for the DFA on long bounded repetitions
  re_ = std::make_unique<RE2>(translated.re2_text, options);
  if (!re_->ok()) error_ = re_->error();
}

int Pattern::group_count() const { return re_ ? re_->NumberOfCapturingGroups() : 0; }

bool Pattern::next_match(std::string_view text, std::size_t pos, bool with_groups,
                         PatternMatch& match) const {
  const int groups = with_groups ? re_->NumberOfCapturingGroups() : 0;
  const std::size_t piece_count = static_cast<std::size_t>(groups) + 1;
  std::array<re2::StringPiece, kInlinePieces> inline_pieces;
  std::vector<re2::StringPiece> heap_pieces;
  re2::StringPiece* pieces = inline_pieces.data();
  if (piece_count > kInlinePieces) {
    heap_pieces.resize(piece_count);
    pieces = heap_pieces.data();
  }
  const re2::StringPiece subject(text.data(), text.size());
  while (pos <= text.size()) {
    if (!hint_literal_.empty()) {
      pos = next_start(text, pos);
      if (pos == std::string_view::npos) return false;
    }
    if (!re_->Match(subject, pos, text.size(), RE2::UNANCHORED, pieces,
                    static_cast<int>(piece_count))) {
      return false;
    }
    const std::size_t start = static_cast<std::size_t>(pieces[0].data() - text.data());
    // A boundary holds when exactly one of the characters around start is a word character.
    // Example: \bfoo against "xfoo" matches at 1, where both sides are word characters, so the
    // search resumes at 2. At the end of the text len stays 1, so pos passes text.size() and the
    // loop ends.
    if (leading_word_boundary_) {
      const bool before = start > 0 && is_regex_word_char(decode_utf8_before(text, start, nullptr));
      const bool after =
          start < text.size() && is_regex_word_char(decode_utf8(text, start, nullptr));
      if (before == after) {  // no boundary here: a native \b would try the next position
        std::size_t len = 1;
        if (start < text.size()) decode_utf8(text, start, &len);
        pos = start + len;
        continue;
      }
    }
    match.whole = {start, start + pieces[0].size()};
    // RE2 leaves a non-participating group's piece with null data, so only the groups that took
    // part get a span.
    match.groups.assign(static_cast<std::size_t>(groups), std::nullopt);
    for (int g = 1; g <= groups; ++g) {
      const auto& piece = pieces[static_cast<std::size_t>(g)];
      if (piece.data() != nullptr) {
        const std::size_t s = static_cast<std::size_t>(piece.data() - text.data());
        match.groups[static_cast<std::size_t>(g - 1)] = Span{s, s + piece.size()};
      }
    }
    return true;
  }
  return false;
}

// Searching from from + lead means any occurrence found begins at or after from, and last - lead
// cannot underflow. With "://" the first '/' is found too, but the two bytes before it are not
// ":/", so the search goes on.
std::size_t Pattern::find_hint_literal(std::string_view text, std::size_t from) const {
  // By its last byte: the literals' first bytes (':' of "://" and ":\\") are frequent in
  // technical text, their last ones much less.
  const std::size_t lead = hint_literal_.size() - 1;
  for (std::size_t last = text.find(hint_literal_.back(), from + lead);
       last != std::string_view::npos; last = text.find(hint_literal_.back(), last + 1)) {
    if (text.compare(last - lead, lead, hint_literal_, 0, lead) == 0) return last - lead;
  }
  return std::string_view::npos;
}

std::size_t Pattern::next_start(std::string_view text, std::size_t pos) const {
  std::size_t floor = pos;  // no match starts before it
  for (std::size_t literal = find_hint_literal(text, pos); literal != std::string_view::npos;
       literal = find_hint_literal(text, literal + 1)) {
    const std::size_t earliest = literal - std::min(literal - floor, hint_max_lead_);
    std::size_t start = literal;
    while (start > earliest && hint_lead_bytes_.test(static_cast<unsigned char>(text[start - 1]))) {
      --start;
    }
    if (literal - start >= hint_min_lead_) {
      while (start > floor && is_continuation_byte(text[start])) --start;  // a whole character
      return start;
    }
    // No match holds this occurrence, and none starts at or before it.
    floor = literal + 1;
    while (floor < text.size() && is_continuation_byte(text[floor])) ++floor;
  }
  return std::string_view::npos;
}

// An empty match at the end of the text returns text.size() + 1, which stops for_each_match.
// Anywhere else it skips one whole UTF-8 character, so the same empty match is never found again.
std::size_t Pattern::advance_after(std::string_view text, Span whole) {
  if (whole.end > whole.start) return whole.end;
  if (whole.end >= text.size()) return text.size() + 1;
  std::size_t len = 1;
  decode_utf8(text, whole.end, &len);
  return whole.end + len;
}

}  // namespace tavel
