// The embedded name lists of the pattern detector (top-level domains, file extensions, generic
// accounts) are plain text files. In both formats a line's text from its first '#' is a comment.
#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavel {

// A set of names viewing into a list text that outlives it (the embedded lists live for the whole
// process).
using NameSet = std::unordered_set<std::string_view>;

// Every word of the list: each line's text before its first '#', split at Unicode white space.
std::vector<std::string_view> list_words(std::string_view list);

// Every non-blank line of the list, before its first '#', with Unicode white space trimmed at both
// ends; for names that contain a space.
std::vector<std::string_view> list_lines(std::string_view list);

NameSet make_name_set(const std::vector<std::string_view>& names);

// True when `name` with ASCII letters lower-cased is in `set`; other characters compare as they
// are.
bool contains_ascii_lower(const NameSet& set, std::string_view name);

// A name set that refuses at once a name longer than all its names or holding a byte none of them
// has: most labels looked up (numbers, ordinary words) are refused without hashing.
class ScreenedNameSet {
 public:
  explicit ScreenedNameSet(NameSet names);

  // The same answer as contains_ascii_lower on the names.
  bool contains_ascii_lower(std::string_view name) const;

 private:
  NameSet names_;
  std::size_t longest_ = 0;
  std::bitset<256> bytes_;  // every byte of every name
};

}  // namespace tavel
