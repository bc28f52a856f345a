// A bound on how deeply a TOML text nests, checked before the TOML parser sees the text: the
// parser walks the tables it builds recursively, one call per level, so a text of a few tens of
// kilobytes (a dotted key or a table header of some 30,000 parts) overflows an 8 MiB stack.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavel {

// Deeper than any settings file needs (the application's own nests 3 levels), and the parser's
// own limit for arrays and inline tables.
inline constexpr std::size_t kMaxTomlNesting = 256;

// The byte offset of the dot or bracket at which `text` first nests deeper than `limit` levels,
// or nothing. The levels at a point of the text: the parts of the last table header (one more for
// an array of tables), the parts of the key being defined after the first, one per open array or
// inline table, and inside each inline table the parts of its key being defined after the first.
// Strings and comments are skipped by TOML's rules; text the parser would refuse is scanned on
// all the same, so what it builds before its error is bounded too. A header part that names an
// array of tables defined earlier stands for two levels, so the parser's tables are at most twice
// as deep as counted.
std::optional<std::size_t> excessive_toml_nesting(std::string_view text, std::size_t limit);

}  // namespace tavel
