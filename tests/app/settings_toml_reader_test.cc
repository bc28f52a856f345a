/*
 * Checks settings_from_toml, which reads a TOML settings text into a TavelConfig. Texts without
 * known keys give the default record, unknown keys are dropped, absent keys keep their defaults,
 * and records, terms and the mode accept several TOML shapes. A refusal is a multi-line report: a
 * header with line and column, the source line echoed after a numbered gutter, carets under the
 * offending value, then the message. Nesting past 256 levels is refused in the same report shape.
 * clone_settings is checked to give a copy that shares nothing with the original.
 */
#include "settings/settings_toml_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "settings/settings_toml_writer.h"
#include "settings_test_support.h"

namespace tavel {
namespace {

using testing::read_test_file;
using testing::varied_config;

// Returns the default record on failure, after recording the error, so the caller's comparison
// still runs.
TavelConfig read_ok(std::string_view text) {
  Result<TavelConfig, std::string> config = settings_from_toml(text);
  EXPECT_TRUE(config.ok()) << config.error();
  return config.ok() ? config.value() : TavelConfig{};
}

// Empty text, comments only, the settings file header and unknown keys all leave every setting at
// its default.
TEST(SettingsFromToml, TextsWithoutSettingsGiveTheDefaults) {
  for (std::string_view text : {std::string_view(""), std::string_view("# a comment\n\n# more\n"),
                                SETTINGS_FILE_HEADER, std::string_view("unknown = [1, {a = 2}]")}) {
    EXPECT_EQ(read_ok(text), default_config()) << text;
  }
}

// Text from export_settings_text must read back equal to the record written. So must the default
// settings file found under TAVEL_TEST_DATA, or tests/data when that is unset.
TEST(SettingsFromToml, ReadsBackWhatTheWriterWrote) {
  for (const TavelConfig& config : {default_config(), varied_config()}) {
    Result<std::string, std::string> text = export_settings_text(config);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(read_ok(text.value()), config) << text.value();
  }
  EXPECT_EQ(read_ok(read_test_file("settings/default_settings.toml")), default_config());
}

// Form of a table-driven read case: a name for failure output, the TOML text, and a change to the
// default record.
struct ReadCase {
  const char* name;
  const char* text;
  std::function<void(TavelConfig&)> expected_change;  // applied to the default record
};

TEST(SettingsFromToml, AbsentKeysAndAlternativeForms) {
  // An allowlist given only its flag empties all three lists, whichever TOML form carries it: a
  // table, a dotted key or an inline table.
  const auto no_lists = [](TavelConfig& c) {
    c.allowlist = {};
    c.allowlist.allow_documentation_ranges = false;
  };
  // Some cases are particular to TOML. 99.5 is read as is, since judging the value is left to
  // validation. The largest count accepted is the largest i64, the TOML integer limit. A term
  // array ignores elements past the third, where JSON refuses them. An empty table or an empty
  // array stands for the mode's unit value.
  const ReadCase cases[] = {
      {"allowlist table with only the flag", "[allowlist]\nallow_documentation_ranges = false",
       no_lists},
      {"allowlist flag as a dotted key", "allowlist.allow_documentation_ranges = false", no_lists},
      {"allowlist as an inline table", "allowlist = { allow_documentation_ranges = false }",
       no_lists},
      {"gliner with only model_dir", "[gliner]\nmodel_dir = \"/m\"",
       [](TavelConfig& c) { c.gliner.model_dir = "/m"; }},
      {"exact repeats collapse, domains keep them",
       "[allowlist]\nexact = [\"a\", \"a\"]\ndomains = [\"d\", \"d\"]",
       [](TavelConfig& c) {
         c.allowlist = {{"a"}, {}, {"d", "d"}, true};
       }},
      {"integer entropy threshold", "[entropy]\nthreshold = 5",
       [](TavelConfig& c) { c.entropy.threshold = 5.0; }},
      {"entropy threshold 99 is not judged here", "entropy = { threshold = 99.5 }",
       [](TavelConfig& c) { c.entropy.threshold = 99.5; }},
      {"largest u32 retries", "[ollama]\nmax_retries = 4294967295",
       [](TavelConfig& c) { c.ollama.max_retries = 4294967295u; }},
      {"largest TOML integer", "clipboard_clear_seconds = 9223372036854775807",
       [](TavelConfig& c) { c.clipboard_clear_seconds = 9223372036854775807u; }},
      {"gliner threshold to the nearest f32", "gliner.threshold = 0.3",
       [](TavelConfig& c) { c.gliner.threshold = 0.3f; }},
      {"entity type org between blanks", "[[dictionary]]\nvalue = \"v\"\nentity_type = \" org \"",
       [](TavelConfig& c) {
         c.dictionary = {{"v", KindTag::kOrganization, {}}};
       }},
      {"entity type secret_aws", "[[dictionary]]\nvalue = \"v\"\nentity_type = \"secret_aws\"",
       [](TavelConfig& c) {
         c.dictionary = {{"v", EntityKind::secret("AWS"), {}}};
       }},
      {"term without entity type", "[[dictionary]]\nvalue = \"v\"\naliases = [\"w\"]",
       [](TavelConfig& c) {
         c.dictionary = {{"v", KindTag::kProject, {"w"}}};
       }},
      {"empty inline dictionary", "dictionary = []", [](TavelConfig&) {}},
      {"inline array of inline tables", "dictionary = [{ value = \"v\" }]",
       [](TavelConfig& c) {
         c.dictionary = {{"v", KindTag::kProject, {}}};
       }},
      {"term as an array, surplus ignored", "dictionary = [[\"v\", \"PERSON\", [\"a\"], 42]]",
       [](TavelConfig& c) {
         c.dictionary = {{"v", KindTag::kPerson, {"a"}}};
       }},
      {"record as a short array", "chunks = [100]",
       [](TavelConfig& c) {
         // A short array fills max_chars only; overlap_chars keeps its default of 200.
         c.chunks = {100, 200};
       }},
      {"unknown keys everywhere", "future = 1\n[chunks]\nmax_chars = 10\nspare = \"x\"",
       [](TavelConfig& c) { c.chunks.max_chars = 10; }},
      {"mode as a string", "mode = \"ollama_and_gliner\"",
       [](TavelConfig& c) { c.mode = DetectionMode::kOllamaAndGliner; }},
      {"mode as a table with an empty table", "[mode.gliner]",
       [](TavelConfig& c) { c.mode = DetectionMode::kGliner; }},
      {"mode as an inline table with an empty array", "mode = { ollama = [] }",
       [](TavelConfig& c) { c.mode = DetectionMode::kOllama; }},
      {"strings kept as written",
       "global_shortcut = \"  Ctrl+Alt+T \"\n[substitutes]\n"
       "base_domain = \"\"\"\nA\\u00e9\"\"\"",
       [](TavelConfig& c) {
         c.global_shortcut = "  Ctrl+Alt+T ";
         c.substitutes.base_domain = "Aé";
       }},
  };
  for (const ReadCase& c : cases) {
    TavelConfig expected;
    c.expected_change(expected);
    EXPECT_EQ(read_ok(c.text), expected) << c.name;
  }
}

// Unknown keys are dropped while reading, so writing the record back cannot reproduce them.
TEST(SettingsFromToml, UnknownKeysAreNotWrittenBack) {
  const TavelConfig config = read_ok("kept = false\n[chunks]\nextra = 1\n");
  const std::string text = settings_to_toml(config).value();
  EXPECT_EQ(text.find("kept"), std::string::npos);
  EXPECT_EQ(text.find("extra"), std::string::npos);
}

// nan and -inf are valid TOML floats; the reader passes them into the record and leaves their
// refusal to validation.
TEST(SettingsFromToml, SpecialFloatsAreReadForValidationToRefuse) {
  const TavelConfig config = read_ok("entropy.threshold = nan\ngliner.threshold = -inf");
  EXPECT_TRUE(std::isnan(config.entropy.threshold));
  EXPECT_EQ(config.gliner.threshold, -INFINITY);
}

struct ErrorCase {
  const char* name;
  const char* text;
  const char* error;
};

TEST(SettingsFromToml, ValueErrorsPointAtTheValue) {
  // With several wrong values, only the first in text order is reported. A date reaches the record
  // reader as a map. The carets under a multi-line string stop at the end of its first line. The
  // mode message names a table, where the JSON reader's names a map.
  const ErrorCase cases[] = {
      {"negative u64", "clipboard_clear_seconds = -1",
       "TOML parse error at line 1, column 27\n"
       "  |\n"
       "1 | clipboard_clear_seconds = -1\n"
       "  |                           ^^\n"
       "invalid value: integer `-1`, expected u64\n"},
      {"float for an integer", "clipboard_clear_seconds = 60.0",
       "TOML parse error at line 1, column 27\n"
       "  |\n"
       "1 | clipboard_clear_seconds = 60.0\n"
       "  |                           ^^^^\n"
       "invalid type: floating point `60.0`, expected u64\n"},
      {"u32 overflow", "\n\n\n\n\n\n\n\n\n[ollama]\nmax_retries = 4294967296",
       "TOML parse error at line 11, column 15\n"
       "   |\n"
       "11 | max_retries = 4294967296\n"
       "   |               ^^^^^^^^^^\n"
       "invalid value: integer `4294967296`, expected u32\n"},
      {"mode with a capital", "mode = \"Ollama\"",
       "TOML parse error at line 1, column 8\n"
       "  |\n"
       "1 | mode = \"Ollama\"\n"
       "  |        ^^^^^^^^\n"
       "unknown variant `Ollama`, expected one of `deterministic`, `ollama`, `gliner`, "
       "`ollama_and_gliner`\n"},
      {"mode as an integer", "mode = 1",
       "TOML parse error at line 1, column 8\n"
       "  |\n"
       "1 | mode = 1\n"
       "  |        ^\n"
       "wanted string or table\n"},
      {"unknown entity type", "[[dictionary]]\nvalue = \"v\"\nentity_type = \"city\"",
       "TOML parse error at line 3, column 15\n"
       "  |\n"
       "3 | entity_type = \"city\"\n"
       "  |               ^^^^^^\n"
       "type d'entité inconnu : city\n"},
      {"term without value", "[[dictionary]]\naliases = []",
       "TOML parse error at line 1, column 1\n"
       "  |\n"
       "1 | [[dictionary]]\n"
       "  | ^^^^^^^^^^^^^^\n"
       "missing field `value`\n"},
      {"term as an empty array", "dictionary = [[]]",
       "TOML parse error at line 1, column 15\n"
       "  |\n"
       "1 | dictionary = [[]]\n"
       "  |               ^^\n"
       "invalid length 0, expected struct DictionaryTerm with 3 elements\n"},
      {"first error in text order",
       "[gliner]\nthreshold = true\n[chunks]\nmax_chars = -2\n"
       "[allowlist]\nexact = 3",
       "TOML parse error at line 2, column 13\n"
       "  |\n"
       "2 | threshold = true\n"
       "  |             ^^^^\n"
       "invalid type: boolean `true`, expected f32\n"},
      {"a date for a record", "deterministic = 1979-05-27",
       "TOML parse error at line 1, column 17\n"
       "  |\n"
       "1 | deterministic = 1979-05-27\n"
       "  |                 ^^^^^^^^^^\n"
       "invalid type: map, expected struct DeterministicToggles\n"},
      {"a multi-line value underlined to its line's end", "[gliner]\nlabels = \"\"\"\nab\"\"\"",
       "TOML parse error at line 2, column 10\n"
       "  |\n"
       "2 | labels = \"\"\"\n"
       "  |          ^^^\n"
       "invalid type: string \"ab\", expected a sequence\n"},
  };
  for (const ErrorCase& c : cases) {
    Result<TavelConfig, std::string> config = settings_from_toml(c.text);
    ASSERT_FALSE(config.ok()) << c.name;
    EXPECT_EQ(config.error(), c.error) << c.name;
  }
}

// Columns and caret offsets count characters, not bytes. The é earlier on the line counts as one
// column, so the quoted "é" starts at column 37 and gets three carets.
TEST(SettingsFromToml, ColumnsAndCaretsCountCharacters) {
  const std::string line = "entropy = { \"clé\" = 1, min_length = \"é\" }";
  Result<TavelConfig, std::string> config = settings_from_toml(line);
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "TOML parse error at line 1, column 37\n  |\n1 | " + line + "\n  |" +
                                std::string(37, ' ') +
                                "^^^\ninvalid type: string \"é\", expected usize\n");
}

// Every value message, with the position lines left out.
TEST(SettingsFromToml, ValueMessages) {
  const ErrorCase cases[] = {
      {"boolean", "deterministic = { patterns = 1 }",
       "invalid type: integer `1`, expected a boolean"},
      {"string", "global_shortcut = []", "invalid type: sequence, expected a string"},
      {"list", "allowlist.domains = \"a\"", "invalid type: string \"a\", expected a sequence"},
      {"dictionary", "[dictionary]\nvalue = \"v\"", "invalid type: map, expected a sequence"},
      {"term", "dictionary = [\"v\"]",
       "invalid type: string \"v\", expected struct DictionaryTerm"},
      {"f64", "entropy.threshold = \"4\"", "invalid type: string \"4\", expected f64"},
      {"timeout", "ollama.timeout_ms = 1.5", "invalid type: floating point `1.5`, expected u64"},
      {"size", "chunks.overlap_chars = -5", "invalid value: integer `-5`, expected usize"},
      {"records", "substitutes = \"x\"",
       "invalid type: string \"x\", expected struct SubstituteConfig"},
      {"escapes", "entropy = \"a\\\"\\\\\\t\\u0001\"",
       "invalid type: string \"a\\\"\\\\\\t\\u0001\", expected struct EntropySettings"},
      {"mode table of two", "mode = { ollama = {}, gliner = {} }",
       "invalid value: map, expected map with a single key"},
      {"mode table not empty", "[mode.ollama]\nx = 1", "invalid type: map, expected unit"},
      {"mode table with an unknown name", "mode = { fast = {} }",
       "unknown variant `fast`, expected one of `deterministic`, `ollama`, `gliner`, "
       "`ollama_and_gliner`"},
  };
  for (const ErrorCase& c : cases) {
    Result<TavelConfig, std::string> config = settings_from_toml(c.text);
    ASSERT_FALSE(config.ok()) << c.name;
    const std::string& text = config.error();
    // The message is the last line. Searching back from the character before the final newline
    // finds the newline that ends the position lines, so the comparison leaves the position lines
    // out.
    const std::size_t last_line = text.rfind('\n', text.size() - 2) + 1;
    EXPECT_EQ(text.substr(last_line), std::string(c.error) + "\n") << c.name << "\n" << text;
  }
}

// These errors come from the TOML parser itself, not from reading values, so only the report's
// shape is checked. It has five lines: the header with line and column, the gutter, the numbered
// source line, carets at the column, and a non-empty message.
TEST(SettingsFromToml, SyntaxErrorsKeepTheParserMessageAndPosition) {
  const std::string header(SETTINGS_FILE_HEADER);
  // 9223372036854775808 is one past the largest i64, which a TOML integer cannot exceed, so the
  // parser refuses it before any u64 reading.
  const ErrorCase cases[] = {
      {"key defined twice", "mode = \"ollama\"\nmode = \"gliner\"",
       "TOML parse error at line 9, column "},
      {"unterminated string", "global_shortcut = \"Ctrl", "TOML parse error at line 8, column "},
      {"integer beyond 64 bits", "\nclipboard_clear_seconds = 9223372036854775808",
       "TOML parse error at line 9, column "},
  };
  for (const ErrorCase& c : cases) {
    Result<TavelConfig, std::string> config = settings_from_toml(header + c.text);
    ASSERT_FALSE(config.ok()) << c.name;
    const std::vector<std::string> lines = testing::split_lines(config.error());
    ASSERT_EQ(lines.size(), 5u) << config.error();
    EXPECT_EQ(lines[0].rfind(c.error, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "  |");
    // Index 25 is just past "TOML parse error at line ", so this takes the line number's single
    // digit, which must open the echoed source line.
    EXPECT_EQ(lines[2].substr(0, 4), lines[0].substr(25, 1) + " | ") << config.error();
    // The column is the header's last word. With the four-character "  | " prefix, the first caret
    // sits at index 4 + column - 1.
    EXPECT_EQ(lines[3].find('^'), 4 + std::stoul(lines[0].substr(lines[0].rfind(' ') + 1)) - 1)
        << config.error();
    EXPECT_FALSE(lines[4].empty());
  }
}

// Tens of thousands of levels once made the parser overflow the stack: the application died at
// every start, or on import. Such a text is refused before the parser sees it.
TEST(SettingsFromToml, NestingTensOfThousandsDeepIsRefusedBeforeTheParser) {
  // parts(n) builds a dotted key of n parts, k.k.k and so on; each part past the first adds one
  // level of nesting.
  const auto parts = [](std::size_t count) {
    std::string out = "k";
    for (std::size_t i = 1; i < count; ++i) out += ".k";
    return out;
  };
  const std::string header(SETTINGS_FILE_HEADER);
  // Depth is counted across every construct: table headers, array-of-tables headers, dotted keys
  // inside inline tables, and keys under a header, whose depth adds to the header's own (200 + 100
  // parts).
  const struct {
    const char* name;
    std::string text;
    std::string position;  // of the dot or bracket of the 257th level
  } cases[] = {
      {"dotted key of 40,000 parts", header + parts(40'000) + " = 1", "line 8, column 514"},
      {"table header of 100,000 parts", header + "[" + parts(100'000) + "]", "line 8, column 513"},
      {"array-of-tables header", "[[" + parts(100'000) + "]]", "line 1, column 512"},
      {"dotted key in an inline table", "a = {" + parts(100'000) + " = 1}", "line 1, column 517"},
      {"under a header", "[" + parts(200) + "]\n" + parts(100) + " = 1", "line 2, column 114"},
  };
  // The report keeps the usual header and position; only its message differs, saying in French
  // that nesting exceeds 256 levels of tables and arrays.
  for (const auto& c : cases) {
    Result<TavelConfig, std::string> config = settings_from_toml(c.text);
    ASSERT_FALSE(config.ok()) << c.name;
    EXPECT_TRUE(config.error().starts_with("TOML parse error at " + c.position + "\n"))
        << c.name << ": " << config.error().substr(0, 60);
    EXPECT_TRUE(config.error().ends_with(
        "\nimbrication trop profonde : plus de 256 niveaux de tables et de tableaux\n"))
        << c.name;
  }
  // 256 levels are read: the keys are unknown, so the defaults apply.
  EXPECT_EQ(read_ok(parts(257) + " = 1\n[t." + parts(254) + "]\nx = [1]"), default_config());
}

// A string holds bytes that are not valid UTF-8. The echoed source line must show other bytes in
// their place, so the report itself stays valid UTF-8.
TEST(SettingsFromToml, ShownSourceLinesAreValidUtf8) {
  Result<TavelConfig, std::string> config = settings_from_toml("base = \"\xff\xfe\"");
  ASSERT_FALSE(config.ok());
  EXPECT_NE(config.error().find("1 | base = \"\xEF\xBF\xBD\xEF\xBF\xBD\"\n"), std::string::npos)
      << config.error();
}

// clone_settings must give an equal record that shares nothing with the original: adding to the
// copy's aliases and exact set leaves the original's two aliases untouched.
TEST(CloneSettings, CopiesEveryPart) {
  const TavelConfig original = varied_config();
  TavelConfig copy = clone_settings(original);
  EXPECT_EQ(copy, original);
  copy.dictionary[0].aliases.push_back("more");
  copy.allowlist.exact.insert("more");
  EXPECT_NE(copy, original);
  EXPECT_EQ(original.dictionary[0].aliases.size(), 2u);
}

}  // namespace
}  // namespace tavel
