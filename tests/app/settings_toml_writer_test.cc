/*
 * Checks the settings writer: settings_to_toml turns a TavelConfig into TOML text, and
 * export_settings_text gives the file form, which must end in a line feed and match the default
 * fixture. Most output is compared table by table after sections_of cuts it at each header line,
 * so a change inside one table fails only that table's check; other cases search for exact
 * substrings. String cases are read back through settings_from_toml to show that each written form
 * round-trips. Unsigned fields past the TOML integer range must make both writers fail with a
 * fixed message.
 */
#include "settings/settings_toml_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_toml_reader.h"
#include "settings_test_support.h"

namespace tavel {
namespace {

using testing::read_test_file;
using testing::split_lines;

// Records a failure carrying the writer's error and returns an empty string, so a failed write
// shows up as a missing line in the caller's search while the test goes on.
std::string toml_of(const TavelConfig& config) {
  Result<std::string, std::string> text = settings_to_toml(config);
  EXPECT_TRUE(text.ok()) << text.error();
  return text.ok() ? text.value() : std::string();
}

TEST(SettingsFileHeader, IsTheSixCommentLinesAndAnEmptyLine) {
  EXPECT_EQ(SETTINGS_FILE_HEADER,
            "# Réglages de Tessavel.\n#\n# Ce fichier ne contient que des préférences. Aucun "
            "texte analysé, aucune\n# valeur détectée et aucun mapping n'y est écrit, ni ici ni "
            "ailleurs.\n#\n# Documentation des champs : docs/ARCHITECTURE.md du dépôt.\n\n");
}

// A TOML text cut before each table header: the header and the lines up to the next one, the
// lines before the first header under an empty one. A key added to one table shifts no other.
using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

Sections sections_of(const std::string& text) {
  // The first section has an empty header so the root keys, written before any table, have a
  // place; it stays even when the text opens with a header.
  Sections sections = {{"", {}}};
  for (std::string& line : split_lines(text)) {
    // Any line opening with '[' starts a section, so both [table] and [[array]] headers cut the
    // text.
    if (line.starts_with('[')) {
      sections.emplace_back(std::move(line), std::vector<std::string>());
    } else {
      sections.back().second.push_back(std::move(line));
    }
  }
  return sections;
}

// `exact` is a set, written in no particular order: its value lines are sorted.
void sort_exact_values(Sections& sections) {
  for (auto& [header, lines] : sections) {
    // Only the multi-line form is found; "exact = []" or a one-element inline list stays as
    // written. The sort stops at the first "]" line, so the closing bracket stays last.
    const auto open = std::find(lines.begin(), lines.end(), "exact = [");
    if (open != lines.end()) std::sort(open + 1, std::find(open, lines.end(), "]"));
  }
}

// The fixture is the default file, compared table by table.
TEST(ExportSettingsText, DefaultRecordWritesTheDocumentedLines) {
  Result<std::string, std::string> text = export_settings_text(default_config());
  ASSERT_TRUE(text.ok());
  // The final line feed is checked on the raw text, before it is cut into lines.
  ASSERT_EQ(text.value().back(), '\n');
  Sections actual = sections_of(text.value());
  Sections expected = sections_of(read_test_file("settings/default_settings.toml"));
  sort_exact_values(actual);
  sort_exact_values(expected);
  // The table count is asserted first, so a missing or extra table stops the test before the loop
  // indexes past either vector.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].first, expected[i].first);
    EXPECT_EQ(actual[i].second, expected[i].second) << expected[i].first;
  }
}

// The terms come after the allow-list, one table each, and the root loses `dictionary = []`.
TEST(SettingsToToml, DictionaryTermsReplaceTheEmptyRootLine) {
  TavelConfig config;
  // Two aliases give the multi-line array form and one alias the inline form; the secret kind is
  // written as SECRET_AWS and the project tag as PROJECT.
  config.dictionary = {{"Atlas", KindTag::kProject, {"atl", "ATLAS-2"}},
                       {"acme", EntityKind::secret("AWS"), {"solo"}}};
  // Expected text starts from the default output, so only what the dictionary changes is pinned
  // and the other tables follow whatever the writer does for them.
  Sections expected = sections_of(toml_of(TavelConfig()));
  std::vector<std::string>& root = expected.front().second;
  const auto empty_list = std::find(root.begin(), root.end(), "dictionary = []");
  ASSERT_NE(empty_list, root.end());
  root.erase(empty_list);
  const auto allowlist = std::find_if(expected.begin(), expected.end(), [](const auto& section) {
    return section.first == "[allowlist]";
  });
  ASSERT_NE(allowlist, expected.end());
  // The two tables go right after [allowlist], before the table that followed it, in the order of
  // config.dictionary; each ends with an empty line, which sections_of keeps.
  expected.insert(
      allowlist + 1,
      {{"[[dictionary]]",
        {"value = \"Atlas\"", "entity_type = \"PROJECT\"", "aliases = [", "    \"atl\",",
         "    \"ATLAS-2\",", "]", ""}},
       {"[[dictionary]]",
        {"value = \"acme\"", "entity_type = \"SECRET_AWS\"", "aliases = [\"solo\"]", ""}}});
  EXPECT_EQ(sections_of(toml_of(config)), expected);
}

TEST(SettingsToToml, ArraysByElementCount) {
  TavelConfig config;
  // Zero, one and two elements give the three forms: [] on the key's line, one inline element, or
  // one element per line indented by four spaces with a trailing comma. The searched text also
  // pins the key order inside [allowlist].
  config.allowlist.exact = {};
  config.allowlist.domain_suffixes = {".one"};
  config.allowlist.domains = {"a.example", "b.example"};
  const std::string text = toml_of(config);
  EXPECT_NE(text.find("\n[allowlist]\nexact = []\ndomain_suffixes = [\".one\"]\ndomains = [\n"
                      "    \"a.example\",\n    \"b.example\",\n]\nallow_documentation_ranges"),
            std::string::npos)
      << text;
}

TEST(SettingsToToml, FloatsAreShortestRoundTripDecimals) {
  struct Case {
    double entropy;
    float gliner;
    const char* entropy_line;
    const char* gliner_line;
  };
  // The float gliner threshold is widened to double before printing, so 0.3f comes out as
  // 0.30000001192092896; integral values keep a .0, and neither 1e-7 nor 1e21 uses an exponent.
  const Case cases[] = {
      {5, 0.3f, "threshold = 5.0", "threshold = 0.30000001192092896"},
      {4.25, 0.35f, "threshold = 4.25", "threshold = 0.3499999940395355"},
      {0, 0.5f, "threshold = 0.0", "threshold = 0.5"},
      {1e-7, 1.0f, "threshold = 0.0000001", "threshold = 1.0"},
      {1e21, 0.0f, "threshold = 1000000000000000000000.0", "threshold = 0.0"},
  };
  for (const Case& c : cases) {
    TavelConfig config;
    config.entropy.threshold = c.entropy;
    config.gliner.threshold = c.gliner;
    const std::string text = toml_of(config);
    const std::size_t entropy = text.find("[entropy]\n");
    const std::size_t gliner = text.find("[gliner]\n");
    // Offset 10 is the length of "[entropy]\n", so the entropy threshold must be the table's first
    // line; the gliner line is only searched for somewhere after its header.
    EXPECT_EQ(text.compare(entropy + 10, std::string(c.entropy_line).size() + 1,
                           std::string(c.entropy_line) + "\n"),
              0)
        << c.entropy_line;
    EXPECT_NE(text.find(std::string("\n") + c.gliner_line + "\n", gliner), std::string::npos)
        << c.gliner_line;
  }
}

TEST(SettingsToToml, StringsTakeTheFirstFormThatFits) {
  struct Case {
    const char* value;
    const char* written;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {R"(C:\models)", R"('C:\models')"},
      {R"(it's C:\x)", R"('''it's C:\x''')"},
      {"C:\\a\nb", "'''\nC:\\a\nb'''"},
      {"C:\\a\nit's", "'''\nC:\\a\nit's'''"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\ends in ')", R"("C:\\ends in '")"},
      {R"(C:\has ''' run)", R"("C:\\has ''' run")"},
      {"C:\\bell\x07", R"("C:\\bell\u0007")"},
      {"tab\tcr\rff\fbs\b del\x7F", R"("tab\tcr\rff\fbs\b del\u007F")"},
      {"two\nlines \"q\"", "\"\"\"\ntwo\nlines \\\"q\\\"\"\"\""},
      {"é ünïcode ✓", "\"é ünïcode ✓\""},
  };
  for (const Case& c : cases) {
    TavelConfig config;
    config.gliner.model_dir = c.value;
    const std::string text = toml_of(config);
    EXPECT_NE(text.find("\nmodel_dir = " + std::string(c.written) + "\nthreshold"),
              std::string::npos)
        << c.written << "\n"
        << text.substr(text.find("[gliner]"), 80);
    // Reading back shows no form loses anything, including the line feed after an opening triple
    // quote, which TOML drops.
    Result<TavelConfig, std::string> back = settings_from_toml(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value().gliner.model_dir, c.value);
  }
}

TEST(SettingsToToml, UnsignedFieldsAboveTheTomlRangeFail) {
  TavelConfig config;
  // TOML integers are signed 64-bit, so 2^63 - 1 is the largest value written and 2^63 already
  // fails.
  config.clipboard_clear_seconds = 9223372036854775807u;
  EXPECT_NE(toml_of(config).find("\nclipboard_clear_seconds = 9223372036854775807\n"),
            std::string::npos);

  // Each lambda puts one field past that range on a fresh default record, so each failure comes
  // from that field alone.
  const std::function<void(TavelConfig&)> too_large[] = {
      [](TavelConfig& c) { c.clipboard_clear_seconds = UINT64_MAX; },
      [](TavelConfig& c) { c.ollama.timeout_ms = 9223372036854775808u; },
      [](TavelConfig& c) { c.gliner.timeout_ms = UINT64_MAX; },
      [](TavelConfig& c) { c.entropy.min_length = UINT64_MAX; },
      [](TavelConfig& c) { c.chunks.max_chars = UINT64_MAX; },
      [](TavelConfig& c) { c.chunks.overlap_chars = UINT64_MAX; },
  };
  for (const auto& change : too_large) {
    TavelConfig changed;
    change(changed);
    Result<std::string, std::string> text = settings_to_toml(changed);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), "out-of-range value for u64 type");
    // The export is expected to carry the writer's error after its own French prefix.
    Result<std::string, std::string> exported = export_settings_text(changed);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error(),
              "sérialisation des réglages impossible : out-of-range value for u64 type");
  }
}

}  // namespace
}  // namespace tavel
