/*
 * Turns the embedded name lists into sets of views into their text, split either into words or
 * into trimmed lines, with '#' comments dropped. Lookups lower-case ASCII letters only. The
 * screened set records its longest name and every byte its names use, so most lookups are refused
 * before any hashing.
 */
#include "detectors/patterns/name_list.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::size_t kShortName = 64;

char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Calls `visit(line)` for each line's text before its first '#'.
template <typename Visitor>
void for_each_uncommented_line(std::string_view list, Visitor&& visit) {
  while (!list.empty()) {
    const std::size_t newline = list.find('\n');
    const std::string_view line = list.substr(0, newline);
    // With no '#', find returns npos and the whole line is kept.
    visit(line.substr(0, line.find('#')));
    // A last line without a newline is still visited; a trailing newline leaves the list empty and
    // ends the loop.
    if (newline == std::string_view::npos) break;
    list.remove_prefix(newline + 1);
  }
}

}  // namespace

std::vector<std::string_view> list_words(std::string_view list) {
  std::vector<std::string_view> words;
  for_each_uncommented_line(list, [&](std::string_view line) {
    std::size_t word_start = 0;
    std::size_t pos = 0;
    while (pos < line.size()) {
      std::size_t length = 0;
      // decode_utf8 gives the character's byte length, so a multi-byte space splits words and
      // word_start skips all of its bytes.
      const bool space = is_unicode_white_space(decode_utf8(line, pos, &length));
      if (space) {
        if (pos > word_start) words.push_back(line.substr(word_start, pos - word_start));
        word_start = pos + length;
      }
      pos += length;
    }
    // The word after the last space, which no space closes.
    if (line.size() > word_start) words.push_back(line.substr(word_start));
  });
  return words;
}

std::vector<std::string_view> list_lines(std::string_view list) {
  std::vector<std::string_view> lines;
  for_each_uncommented_line(list, [&](std::string_view line) {
    const std::string_view name = trim_unicode_white_space(line);
    if (!name.empty()) lines.push_back(name);
  });
  return lines;
}

NameSet make_name_set(const std::vector<std::string_view>& names) {
  return NameSet(names.begin(), names.end());
}

bool contains_ascii_lower(const NameSet& set, std::string_view name) {
  // Short names, the usual case, are lower-cased on the stack: this runs for every dotted match.
  std::array<char, kShortName> lower;
  // Names longer than the buffer fall back to an allocated lower-cased copy.
  if (name.size() > lower.size()) return set.contains(ascii_lower(name));
  std::transform(name.begin(), name.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return set.contains(std::string_view(lower.data(), name.size()));
}

ScreenedNameSet::ScreenedNameSet(NameSet names) : names_(std::move(names)) {
  for (const std::string_view name : names_) {
    longest_ = std::max(longest_, name.size());
    for (const char c : name) bytes_.set(static_cast<unsigned char>(c));
  }
}

bool ScreenedNameSet::contains_ascii_lower(std::string_view name) const {
  if (name.size() > longest_) return false;
  for (const char c : name) {
    // Each byte is tested lower-cased, as the lookup below compares it, so "Root" is screened with
    // the bytes of "root".
    if (!bytes_.test(static_cast<unsigned char>(to_ascii_lower(c)))) return false;
  }
  return tavel::contains_ascii_lower(names_, name);
}

}  // namespace tavel
