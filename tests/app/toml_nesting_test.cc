/*
 * Tests excessive_toml_nesting, a text scan that returns the byte offset where a TOML document
 * opens its first level past a limit, or nothing. Hand-written cases pin what counts as a level
 * (each table a dotted key or header opens, each array and inline table, and the extra array of an
 * array-of-tables header), where levels close, and which dots and brackets inside strings,
 * comments, numbers and dates are skipped. A seeded generator then builds random valid documents,
 * parses them with toml++ and checks that the parser's tree is never shallower than the counted
 * levels nor deeper than twice them.
 */
#include "settings/toml_nesting.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <random>
#include <string>
#include <vector>

namespace tavel {
namespace {

struct NestingCase {
  const char* name;
  std::string text;
  // Byte offset of the dot or bracket that opens the fourth level, such as 7 in "a.b.c.d.e = 1",
  // the dot before e that makes d a fourth table; nullopt when three levels are never passed.
  std::optional<std::size_t> refused_at;  // with a limit of 3 levels
};

std::string repeated(std::string_view part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

TEST(ExcessiveTomlNesting, CountsEveryKindOfLevel) {
  // In "[[a.b.c]]" the dot at 5 is refused because c is both an array and its element table,
  // levels three and four; in the byte-order-mark case the offset 9 counts the three mark bytes
  // before the header.
  const NestingCase cases[] = {
      {"dotted key of 4 parts", "a.b.c.d = 1", std::nullopt},
      {"dotted key of 5 parts", "a.b.c.d.e = 1", 7},
      {"header of 3 parts", "[a.b.c]", std::nullopt},
      {"header of 4 parts", "[a . b . c . d]", 11},
      {"array-of-tables header counts its array", "[[a.b.c]]", 5},
      {"header then dotted key", "[a.b]\nc.d.e = 1", 9},
      {"arrays", "a = [[[1]]]", std::nullopt},
      {"arrays, one more", "a = [[[[1]]]]", 7},
      {"inline tables", "a = {b = {c = {d = 1}}}", std::nullopt},
      {"dotted key inside an inline table", "a = {b.c = {d.e = 1}}", 13},
      {"dotted key, then a value nesting", "a.b = [[[1]]]", 8},
      {"multi-line array keeps its key's levels", "a.b = [\n  [\n    [1]]]", 16},
      {"byte-order mark before a header", "\xEF\xBB\xBF[a.b.c.d]", 9},
      // Levels end with their line, their container or the next key of an inline table.
      {"levels end with the line", "a.b.c.d = 1\na.b.c.d = 2", std::nullopt},
      {"a header replaces the last", "[a.b.c]\n[d.e.f]\n[[g.h]]", std::nullopt},
      {"levels end with their container", "a = [[[1]], [[2]], {b = {c = 3}}]", std::nullopt},
      {"next key of an inline table", "a = {b.c.d = 1, e.f.g = 2}", std::nullopt},
      {"arrays of inline tables", "a = [{b.c = 1}, {d.e = 2}]", std::nullopt},
      // Dots and brackets that are not structure.
      {"strings, quoted keys and numbers",
       R"(a."b.c.d.e" = ["[[[.", '{{{.', 1.5, 1979-05-27T00:00:00.5])", std::nullopt},
      {"comments", "a = 1 # [[[[a.b.c.d]]]]\n# e.f.g.h.i = {{{{", std::nullopt},
      {"escaped quotes", R"(a = "\"[[[[\\" # "\"")", std::nullopt},
      {"multi-line strings and their closing quotes",
       "a = \"\"\"\n[[[[\n\"\"\"\"\"\nb = '''x''''' \nc = \"\"\"\\\"\"\"[[[[\"\"\"", std::nullopt},
      {"after a multi-line string ending in quotes", "a = '''x'''''\nb.c.d.e.f = 1", 21},
      {"a one-line string ends with its line", "a = \"x\n[b.c.d.e]", 13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(excessive_toml_nesting(c.text, 3), c.refused_at) << c.name;
  }
}

TEST(ExcessiveTomlNesting, TheLimitIsTheLibrarysForValues) {
  // The value nests kMaxTomlNesting arrays and is accepted at that limit; one more bracket is
  // refused at its own offset, 4 + kMaxTomlNesting, which the expected 4 + 256 matches only while
  // the constant is 256.
  const std::string at_limit = "a = " + repeated("[", kMaxTomlNesting) + repeated("]", 256);
  EXPECT_EQ(excessive_toml_nesting(at_limit, kMaxTomlNesting), std::nullopt);
  EXPECT_EQ(excessive_toml_nesting("a = [" + at_limit.substr(4) + "]", kMaxTomlNesting), 4 + 256);
}

// Random valid TOML with every construct the scan must follow: headers (arrays of tables named
// again and extended), dotted and quoted keys, the four kinds of strings holding dots, brackets,
// quotes and comment signs, numbers and dates with dots, multi-line arrays with comments, inline
// tables. Every name is fresh, so the text always parses.
class RandomToml {
 public:
  explicit RandomToml(std::mt19937::result_type seed) : random_(seed) {}

  // array_tables_ is reset because arrays of tables from earlier documents do not exist in this
  // one, while names_ keeps counting so names stay unique across documents.
  std::string document() {
    std::string out;
    array_tables_.clear();
    for (int statements = pick(1, 8); statements > 0; --statements) {
      switch (pick(0, 3)) {
        case 0:
          out += header();
          break;
        case 1:
          // A comment full of structure characters, which the scan must skip up to the line's end.
          out += "# [[a.b]] {c.d = \"\n";
          break;
        default:
          // Cases 2 and 3 both land here, so half of the statements are assignments.
          out += key() + " = " + value(3) + "\n";
      }
    }
    return out;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Three forms around a unique number: a bare key, a basic-quoted key holding a dot, a bracket, a
  // brace, a single quote and an escaped double quote, and a literal key holding a dot, a hash and
  // closing brackets.
  std::string name() {
    const std::string id = std::to_string(++names_);
    switch (pick(0, 2)) {
      case 0:
        return "k" + id;
      case 1:
        return "\"k." + id + "[{'\\\"\"";
      default:
        return "'k.#" + id + "]]'";
    }
  }

  std::string key() {
    std::string out = name();
    // Up to two more parts, joined by a bare or spaced dot, so a key has one to three parts.
    for (int parts = pick(0, 2); parts > 0; --parts) out += (pick(0, 1) ? " . " : ".") + name();
    return out;
  }

  std::string header() {
    // Half of the time, when any exist, the path reuses an earlier array-of-tables name, which
    // then appends an element or opens a sub-table of its last element.
    std::string path = array_tables_.empty() || pick(0, 1)
                           ? key()
                           : array_tables_[pick(0, static_cast<int>(array_tables_.size()) - 1)];
    const int extension = pick(0, 2);
    if (extension == 1) {
      const std::string more = key();
      path += "." + more;
    }
    if (pick(0, 1)) {
      array_tables_.push_back(path);
      return "[[" + path + "]]\n";
    }
    // A plain header never names an existing path: it is a fresh key, or the path with a fresh
    // name appended, since TOML forbids defining a table twice.
    const std::string table =
        extension == 0 && path.find('.') == std::string::npos ? key() : path + "." + name();
    return "[" + table + "]\n";
  }

  std::string value(int depth) {
    // Strings carry dots, brackets, braces, hashes and escaped quotes; the multi-line ones hold
    // header-like lines and end with extra quote marks; a date has a fractional second, and the
    // last is an empty multi-line literal.
    static const char* const kScalars[] = {"1",
                                           "1.5",
                                           "-2e-3",
                                           "1979-05-27T07:32:00.999",
                                           "\"a.b [[ {{ # \\\" \\\\\"",
                                           "'c.d [[ \\ #'",
                                           "\"\"\"\n[[e.f]]\n\\\"\"\"\"\"\"",
                                           "'''\n{g.h = 1}\n'''''",
                                           "\"\"\"x\"\"\"\"",
                                           "''''''"};
    // Depth zero allows only a scalar, which ends the recursion; otherwise a scalar half of the
    // time and an array or inline table a quarter each.
    switch (depth == 0 ? 0 : pick(0, 3)) {
      case 0:
      case 1:
        return kScalars[pick(0, std::size(kScalars) - 1)];
      case 2: {
        const bool multi_line = pick(0, 1);
        std::string out = "[";
        for (int n = pick(0, 3); n > 0; --n) {
          // Multi-line arrays put a comment holding closing brackets and a dot before each
          // element; TOML accepts a trailing comma in arrays, so each element gets one.
          out += (multi_line ? "\n  # ]] .\n  " : " ") + value(depth - 1) + ",";
        }
        return out + (multi_line ? "\n]" : "]");
      }
      default: {
        std::string out = "{";
        for (int n = pick(0, 2); n > 0; --n) {
          // The value is drawn before its key, as this generator always has.
          const std::string member_value = value(depth - 1);
          const std::string member = key();
          out += " " + member + " = " + member_value + ",";
        }
        // An inline table may not end in a comma, so the last one is dropped; an empty one stays
        // "{ }".
        if (out.back() == ',') out.pop_back();
        return out + " }";
      }
    }
  }

  std::mt19937 random_;
  int names_ = 0;
  std::vector<std::string> array_tables_;
};

// Levels of tables and arrays below `node`, on its deepest path.
std::size_t tree_depth(const toml::node& node) {
  std::size_t deepest = 0;
  const auto visit = [&](const toml::node& child) {
    if (child.is_table() || child.is_array()) deepest = std::max(deepest, 1 + tree_depth(child));
  };
  if (const auto* table = node.as_table()) {
    for (const auto& [key, child] : *table) visit(child);
  } else if (const auto* array = node.as_array()) {
    for (const auto& child : *array) visit(child);
  }
  return deepest;
}

// The parser never builds deeper than twice the levels that the scan counts, whatever the text
// does, so the limit holds the parser's recursion to twice its value.
TEST(ExcessiveTomlNesting, BoundsTheParsersTreeOnRandomDocuments) {
  // A fixed seed makes every run test the same 3000 documents, so a failing text can be
  // reproduced.
  RandomToml generator(20250417);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = generator.document();
    toml::table root;
    try {
      // A parse failure means the generator wrote invalid TOML; it is reported with the text and
      // the round skipped, since depths need a parsed tree.
      root = toml::parse(text);
    } catch (const toml::parse_error& error) {
      ADD_FAILURE() << error.description() << "\n" << text;
      continue;
    }
    // The loop raises the limit until the scan accepts the text, so counted ends as the number of
    // levels the scan sees, zero for a text with no nesting.
    std::size_t counted = 0;
    while (excessive_toml_nesting(text, counted)) ++counted;
    const std::size_t depth = tree_depth(root);
    EXPECT_LE(depth, 2 * counted) << text;
    // The scan must not overcount either: each level it counts is one the parser built.
    EXPECT_GE(depth, counted) << "counted levels the parser did not build\n" << text;
  }
}

}  // namespace
}  // namespace tavel
