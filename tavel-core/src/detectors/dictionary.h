// The dictionary detector: whole-word occurrences of the user's own terms and their aliases,
// reported with the term's kind and full confidence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavel/config.h"
#include "tavel/types.h"

namespace tavel {

// "dictionary".
std::string_view dictionary_name();

// For each term in order, its value then its aliases (empty ones skipped, none trimmed), every
// non-overlapping occurrence that stands as a word: the characters around it are neither
// alphanumeric nor '_' or '-'. The search ignores case when the full Unicode lower-case form of
// the text keeps its byte length, and is exact otherwise; the mode holds for the whole text.
// Candidates come in term, needle, position order. Never fails; no alerts.
DetectorOutput detect_dictionary(const std::vector<DictionaryTerm>& terms, std::string_view text);
// Appends the same candidates to `out`.
void detect_dictionary(const std::vector<DictionaryTerm>& terms, std::string_view text,
                       std::vector<Candidate>& out);

// unicode_lower(text), computed line by line so that lines whose only cased characters are ASCII
// letters skip the ICU round trip. The text searched when ignoring case.
std::string lower_case_by_line(std::string_view text);

}  // namespace tavel
