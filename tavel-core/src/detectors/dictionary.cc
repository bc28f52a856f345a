// Case-insensitive search runs on the lower-case form of the text, whose byte offsets are used as
// offsets in the text itself. That is only sound when lower-casing keeps the byte length, so the
// search falls back to exact matching for any text where it does not; an occurrence that still
// lands inside a character (two characters changing length in opposite directions) is dropped.
#include "detectors/dictionary.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "detectors/text_scan.h"
#include "tavel/text.h"

namespace tavel {
namespace {

bool on_char_boundary(std::string_view text, std::size_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

void find_needle(std::string_view text, std::string_view haystack, std::string_view needle,
                 const EntityKind& kind, std::vector<Candidate>& out) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t start = find_literal(haystack, pos, needle, 0);
    if (start == std::string_view::npos) return;
    const std::size_t end = start + needle.size();
    pos = end;
    if (!on_char_boundary(text, start) || !on_char_boundary(text, end)) continue;
    if (!is_word_boundary(text, start, end, U"_-")) continue;
    out.push_back({dictionary_name(), kind, start, end, 1.0f});
  }
}

// True when lower-casing changes no character of `line` but ASCII letters: every other character
// is valid UTF-8 and its own simple lower case. Its full lower case is then the same, as the only
// character whose full mapping differs from its simple one (U+0130) and the only one mapped by
// context (U+03A3, final sigma) both have other simple lower cases.
bool only_ascii_letters_change(std::string_view line) {
  std::size_t at = 0;
  for (std::uint64_t word = 0; at + sizeof word <= line.size(); at += sizeof word) {
    std::memcpy(&word, line.data() + at, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (at < line.size()) {
    if ((static_cast<unsigned char>(line[at]) & 0x80) == 0) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    const char32_t c = decode_utf8(line, at, &length);
    if (c == 0xFFFD || u_tolower(static_cast<UChar32>(c)) != static_cast<UChar32>(c)) return false;
    at += length;
  }
  return true;
}

bool has_needle(const std::vector<DictionaryTerm>& terms) {
  for (const DictionaryTerm& term : terms) {
    if (!term.value.empty()) return true;
    for (const std::string& alias : term.aliases) {
      if (!alias.empty()) return true;
    }
  }
  return false;
}

}  // namespace

std::string_view dictionary_name() { return "dictionary"; }

// A line feed is neither cased nor case-ignorable, so no context-dependent mapping (the final
// sigma) reaches across it and lowering line by line equals lowering the whole text at once.
std::string lower_case_by_line(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    const std::string_view line = text.substr(start, end - start);
    if (only_ascii_letters_change(line)) {
      const std::size_t first = lower.size();
      lower += line;
      for (std::size_t i = first; i < lower.size(); ++i) {
        if (lower[i] >= 'A' && lower[i] <= 'Z') lower[i] = static_cast<char>(lower[i] + 0x20);
      }
    } else {
      lower += unicode_lower(line);
    }
    start = end;
  }
  return lower;
}

DetectorOutput detect_dictionary(const std::vector<DictionaryTerm>& terms, std::string_view text) {
  DetectorOutput output;
  detect_dictionary(terms, text, output.candidates);
  return output;
}

void detect_dictionary(const std::vector<DictionaryTerm>& terms, std::string_view text,
                       std::vector<Candidate>& out) {
  if (!has_needle(terms)) return;  // spares lower-casing the whole text for nothing
  const std::string lower = lower_case_by_line(text);
  const bool ignore_case = lower.size() == text.size();
  const std::string_view haystack = ignore_case ? std::string_view(lower) : text;
  auto search = [&](const std::string& needle, const EntityKind& kind) {
    if (needle.empty()) return;
    if (ignore_case) {
      find_needle(text, haystack, unicode_lower(needle), kind, out);
    } else {
      find_needle(text, haystack, needle, kind, out);
    }
  };
  for (const DictionaryTerm& term : terms) {
    search(term.value, term.entity_type);
    for (const std::string& alias : term.aliases) search(alias, term.entity_type);
  }
}

}  // namespace tavel
