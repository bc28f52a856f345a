// Case-insensitive search runs on the lower-case form of the text, whose byte offsets are used as
// offsets in the text itself. That is only sound when lower-casing keeps the byte length, so the
// search falls back to exact matching for any text where it does not; an occurrence that still
// lands inside a character (two characters changing length in opposite directions) is dropped.
#include "detectors/dictionary.h"

#include <string>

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
    const std::size_t start = haystack.find(needle, pos);
    if (start == std::string_view::npos) return;
    const std::size_t end = start + needle.size();
    pos = end;
    if (!on_char_boundary(text, start) || !on_char_boundary(text, end)) continue;
    if (!is_word_boundary(text, start, end, U"_-")) continue;
    out.push_back({std::string(dictionary_name()), kind, start, end, 1.0f});
  }
}

// The full lower-case form of the text, line by line: most lines are ASCII and skip the ICU round
// trip, and a line feed is neither cased nor case-ignorable, so no context-dependent mapping (the
// final sigma) reaches across it and the result equals lower-casing the whole text at once.
std::string lower_case_by_line(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    lower += unicode_lower(text.substr(start, end - start));
    start = end;
  }
  return lower;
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

DetectorOutput detect_dictionary(const std::vector<DictionaryTerm>& terms, std::string_view text) {
  DetectorOutput output;
  if (!has_needle(terms)) return output;  // spares lower-casing the whole text for nothing
  const std::string lower = lower_case_by_line(text);
  const bool ignore_case = lower.size() == text.size();
  const std::string_view haystack = ignore_case ? std::string_view(lower) : text;
  auto search = [&](const std::string& needle, const EntityKind& kind) {
    if (needle.empty()) return;
    if (ignore_case) {
      find_needle(text, haystack, unicode_lower(needle), kind, output.candidates);
    } else {
      find_needle(text, haystack, needle, kind, output.candidates);
    }
  };
  for (const DictionaryTerm& term : terms) {
    search(term.value, term.entity_type);
    for (const std::string& alias : term.aliases) search(alias, term.entity_type);
  }
  return output;
}

}  // namespace tavel
