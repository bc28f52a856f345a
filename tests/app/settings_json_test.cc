/*
 * Checks the JSON side of the settings. settings_to_json writes a record as compact text whose
 * members follow the record's field order. json_float_text and plain_float_text give the two
 * number notations. settings_from_json reads a parsed nlohmann document back into a TavelConfig,
 * where absent members keep the default record's values. Records may arrive as positional arrays
 * and the mode as a one-key map. Each refusal returns one message, and the tests pin those texts
 * word for word.
 */
#include "settings/settings_json.h"

#include <gtest/gtest.h>

#include <functional>

#include "settings/float_text.h"
#include "settings_test_support.h"

namespace tavel {
namespace {

using testing::varied_config;

// settings_to_json fills an output string instead of returning one; this wrapper lets each test
// compare or search the text in one expression.
std::string json_of(const TavelConfig& config) {
  std::string out;
  settings_to_json(config, out);
  return out;
}

// Pins the exact text: no spaces or newlines, keys in the order the fields are declared, the mode
// as a bare string, and whole-number floats keeping a trailing .0 (4.0, not 4). Any change to
// member order or number formatting shows up here.
TEST(SettingsToJson, DefaultRecordIsCompactAndInFieldOrder) {
  TavelConfig config;
  // The three allowlist lists are set by hand, so the expected text rests on these values and not
  // on whatever a default record holds in them.
  config.allowlist.exact = {"localhost"};
  config.allowlist.domain_suffixes = {".test"};
  config.allowlist.domains = {};
  EXPECT_EQ(
      json_of(config),
      R"({"mode":"deterministic",)"
      R"("deterministic":{"patterns":true,"secrets":true,"structured":true,"entropy":true,)"
      R"("dictionary":true},)"
      R"("entropy":{"threshold":4.0,"min_length":20},)"
      R"("substitutes":{"base_domain":"example"},)"
      R"("allowlist":{"exact":["localhost"],"domain_suffixes":[".test"],"domains":[],)"
      R"("allow_documentation_ranges":true},)"
      R"("dictionary":[],)"
      R"("ollama":{"url":"http://127.0.0.1:11434","model":"","timeout_ms":30000,)"
      R"("max_retries":2},)"
      R"("gliner":{"model_dir":"","threshold":0.5,"timeout_ms":10000,)"
      R"("labels":["person","organization","project name","hostname","password","username"]},)"
      R"("chunks":{"max_chars":6000,"overlap_chars":200},)"
      R"("clipboard_clear_seconds":60,"global_shortcut":"CmdOrCtrl+Shift+S"})");
}

TEST(SettingsToJson, TermsStringsAndThresholds) {
  TavelConfig config;
  config.dictionary = {{"a\"b\\c\x01\x7F\té", EntityKind::secret("AWS"), {"x", "y"}},
                       {"v", KindTag::kPerson, {}}};
  // A float threshold comes out as 0.3, not as the longer digits of the widened double; compare
  // the 0.35f checks in FloatText.
  config.gliner.threshold = 0.3f;
  // 0.000001 is small enough for JSON notation to switch to an exponent, hence the 1e-6 searched
  // for below.
  config.entropy.threshold = 0.000001;
  // The largest u64 must come out as an exact integer, never rounded through a double.
  config.clipboard_clear_seconds = UINT64_MAX;
  const std::string json = json_of(config);
  EXPECT_NE(json.find(R"("dictionary":[{"value":"a\"b\\c\u0001)"
                      "\x7F"
                      R"(\té","entity_type":"SECRET_AWS","aliases":["x","y"]},)"
                      R"({"value":"v","entity_type":"PERSON","aliases":[]}],)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("threshold":0.3,)"), std::string::npos);
  EXPECT_NE(json.find(R"("threshold":1e-6,)"), std::string::npos);
  EXPECT_NE(json.find(R"("clipboard_clear_seconds":18446744073709551615,)"), std::string::npos);
}

// The cases show where the two notations part. JSON switches to an exponent for small magnitudes
// (0.00001 stays plain, 0.000001 becomes 1e-6) and for large ones (1e15 stays plain, 1e16 becomes
// 1e16). Plain notation writes every digit. Both keep .0 on whole numbers.
TEST(FloatText, JsonAndPlainNotations) {
  struct Case {
    double value;
    const char* json;
    const char* plain;
  };
  const Case cases[] = {
      {4, "4.0", "4.0"},
      {0, "0.0", "0.0"},
      {4.25, "4.25", "4.25"},
      {0.00001, "0.00001", "0.00001"},
      {0.000001, "1e-6", "0.000001"},
      {0.00000123, "1.23e-6", "0.00000123"},
      {1e15, "1000000000000000.0", "1000000000000000.0"},
      {1e16, "1e16", "10000000000000000.0"},
      {123456.789, "123456.789", "123456.789"},
      {-2.5, "-2.5", "-2.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_float_text(c.value), c.json);
    EXPECT_EQ(plain_float_text(c.value), c.plain);
  }
  EXPECT_EQ(json_float_text(0.3f), "0.3");
  EXPECT_EQ(json_float_text(0.35f), "0.35");
  // Widening 0.35f to double exposes its binary error: plain text shows every digit of that
  // double, whereas json_float_text of the float itself gives 0.35.
  EXPECT_EQ(plain_float_text(static_cast<double>(0.35f)), "0.3499999940395355");
  // JSON has no literal for NaN, so null is written; plain text names infinities, here -inf.
  EXPECT_EQ(json_float_text(NAN), "null");
  EXPECT_EQ(plain_float_text(-INFINITY), "-inf");
}

// Writing then parsing must give back an equal record. This includes the largest u64 counts, a
// threshold small enough to be written with an exponent (0.0000015), and a float threshold (0.35f)
// that must survive its short decimal text.
TEST(SettingsFromJson, ReadsBackAnyValidatedRecord) {
  TavelConfig large = varied_config();
  large.clipboard_clear_seconds = UINT64_MAX;
  large.chunks = {UINT64_MAX, UINT64_MAX - 1};
  large.entropy.threshold = 0.0000015;
  large.gliner.threshold = 0.35f;
  for (const TavelConfig& config : {default_config(), varied_config(), large}) {
    // Only records that pass validation are claimed to round-trip, so each one is validated first.
    ASSERT_TRUE(validate_config(config).ok());
    Result<TavelConfig, std::string> back =
        settings_from_json(nlohmann::json::parse(json_of(config)));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), config);
  }
}

// On failure the error is recorded and a default record returned, so the caller's comparison still
// runs and fails instead of the test stopping.
TavelConfig read_ok(std::string_view json) {
  Result<TavelConfig, std::string> config = settings_from_json(nlohmann::json::parse(json));
  EXPECT_TRUE(config.ok()) << config.error();
  return config.ok() ? config.value() : TavelConfig{};
}

// Each case lists only the members it expects to differ from a default record, so everything
// absent from the JSON is shown to keep its default.
TEST(SettingsFromJson, AbsentMembersAndAlternativeForms) {
  struct Case {
    const char* json;
    std::function<void(TavelConfig&)> expected_change;  // applied to the default record
  };
  const Case cases[] = {
      {"{}", [](TavelConfig&) {}},
      {R"({"allowlist":{"allow_documentation_ranges":false}})",
       [](TavelConfig& c) {
         // Once allowlist is present, its absent lists are empty rather than the default record's
         // lists: the nested record starts from its own defaults.
         c.allowlist = {};
         c.allowlist.allow_documentation_ranges = false;
       }},
      {R"({"mode":{"ollama":null}})", [](TavelConfig& c) { c.mode = DetectionMode::kOllama; }},
      {R"({"clipboard_clear_seconds":18446744073709551615})",
       [](TavelConfig& c) { c.clipboard_clear_seconds = UINT64_MAX; }},
      {R"({"ollama":{"max_retries":4294967295}})",
       [](TavelConfig& c) { c.ollama.max_retries = 4294967295u; }},
      {R"({"entropy":{"threshold":5},"gliner":{"threshold":0.3}})",
       [](TavelConfig& c) {
         c.entropy.threshold = 5.0;
         c.gliner.threshold = 0.3f;
       }},
      {R"({"dictionary":[{"value":"v","entity_type":" org "},{"value":"w","aliases":["x"]}]})",
       [](TavelConfig& c) {
         c.dictionary = {{"v", KindTag::kOrganization, {}}, {"w", KindTag::kProject, {"x"}}};
       }},
      {R"({"allowlist":{"exact":["a","a"],"domains":["d","d"]}})",
       [](TavelConfig& c) {
         c.allowlist = {{"a"}, {}, {"d", "d"}, true};
       }},
      {R"({"chunks":[10,2],"dictionary":[["v","secret_aws"]],"unknown":null})",
       [](TavelConfig& c) {
         c.chunks = {10, 2};
         c.dictionary = {{"v", EntityKind::secret("AWS"), {}}};
       }},
      {R"(["gliner",{"patterns":false}])",
       [](TavelConfig& c) {
         c.mode = DetectionMode::kGliner;
         c.deterministic.patterns = false;
       }},
      {R"({"global_shortcut":" Ctrl+K ","substitutes":{"base_domain":"EX"}})",
       [](TavelConfig& c) {
         c.global_shortcut = " Ctrl+K ";
         c.substitutes.base_domain = "EX";
       }},
  };
  for (const Case& c : cases) {
    TavelConfig expected;
    c.expected_change(expected);
    EXPECT_EQ(read_ok(c.json), expected) << c.json;
  }
}

TEST(SettingsFromJson, ErrorMessages) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Notable cases follow. 2e1 counts as a float though whole, and is shown as 20.0.
  // 18446744073709551616 does not fit u64, so the parser makes it a double and the message shows
  // it that way. Arrays longer than the record's fields are refused, 12 for the top record. A term
  // array needs at least its value. An unknown entity type is quoted raw, blanks included. With
  // chunks and allowlist both wrong, only the allowlist message comes back.
  const Case cases[] = {
      {R"({"clipboard_clear_seconds":60.0})", "invalid type: floating point `60.0`, expected u64"},
      {R"({"clipboard_clear_seconds":2e1})", "invalid type: floating point `20.0`, expected u64"},
      {R"({"clipboard_clear_seconds":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"clipboard_clear_seconds":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"ollama":{"max_retries":4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"entropy":{"min_length":20.0}})", "invalid type: floating point `20.0`, expected usize"},
      {R"({"gliner":{"threshold":"0.5"}})", "invalid type: string \"0.5\", expected f32"},
      {R"({"entropy":{"threshold":null}})", "invalid type: null, expected f64"},
      {R"({"global_shortcut":null})", "invalid type: null, expected a string"},
      {R"({"deterministic":{"secrets":0}})", "invalid type: integer `0`, expected a boolean"},
      {R"({"allowlist":{"exact":"a"}})", "invalid type: string \"a\", expected a sequence"},
      {R"({"allowlist":{"domains":[1e-7]}})",
       "invalid type: floating point `1e-7`, expected a string"},
      {R"({"mode":"Ollama"})",
       "unknown variant `Ollama`, expected one of `deterministic`, `ollama`, `gliner`, "
       "`ollama_and_gliner`"},
      {R"({"mode":{"fast":null}})",
       "unknown variant `fast`, expected one of `deterministic`, `ollama`, `gliner`, "
       "`ollama_and_gliner`"},
      {R"({"mode":1})", "invalid type: integer `1`, expected string or map"},
      {R"({"mode":null})", "invalid type: null, expected string or map"},
      {R"({"mode":{}})", "invalid value: map, expected map with a single key"},
      {R"({"mode":{"ollama":null,"gliner":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"mode":{"ollama":{}}})", "invalid type: map, expected unit"},
      {R"({"mode":{"ollama":true}})", "invalid type: boolean `true`, expected unit"},
      {R"({"chunks":"x","allowlist":[1]})", "invalid type: integer `1`, expected a sequence"},
      {R"({"chunks":[1,2,3]})", "invalid length 3, expected fewer elements in array"},
      {R"([1,2,3,4,5,6,7,8,9,10,11,12])", "invalid length 12, expected fewer elements in array"},
      {R"({"dictionary":[{"aliases":[]}]})", "missing field `value`"},
      {R"({"dictionary":[[]]})",
       "invalid length 0, expected struct DictionaryTerm with 3 elements"},
      {R"({"dictionary":[["v","PERSON",[],1]]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"dictionary":[{"value":"v","entity_type":"city "}]})", "type d'entité inconnu : city "},
      {R"({"dictionary":{}})", "invalid type: map, expected a sequence"},
      {R"({"dictionary":["v"]})", "invalid type: string \"v\", expected struct DictionaryTerm"},
      {R"({"gliner":true})", "invalid type: boolean `true`, expected struct GlinerConfig"},
      {R"("text\n")", "invalid type: string \"text\\n\", expected struct TavelConfig"},
      {"null", "invalid type: null, expected struct TavelConfig"},
  };
  for (const Case& c : cases) {
    Result<TavelConfig, std::string> config = settings_from_json(nlohmann::json::parse(c.json));
    // ASSERT rather than EXPECT, because error() is read only once the result is known to be a
    // failure.
    ASSERT_FALSE(config.ok()) << c.json;
    EXPECT_EQ(config.error(), c.error) << c.json;
  }
}

// Each member reader can be called alone and keeps the record rules. A toggles map changes only
// the flag it names. [6] fills the entropy threshold and leaves min_length at 20. A bare integer
// is refused where a ChunkConfig is wanted.
TEST(SettingsFromJson, MemberReaders) {
  using nlohmann::json;
  EXPECT_EQ(detection_mode_from_json(json("gliner")).value(), DetectionMode::kGliner);
  EXPECT_EQ(deterministic_toggles_from_json(json::parse(R"({"entropy":false})")).value(),
            (DeterministicToggles{true, true, true, false, true}));
  EXPECT_EQ(entropy_settings_from_json(json::parse("[6]")).value(), (EntropySettings{6.0, 20}));
  EXPECT_EQ(substitute_config_from_json(json::object()).value(), SubstituteConfig{});
  EXPECT_TRUE(allowlist_from_json(json::object()).value().domains.empty());
  EXPECT_EQ(dictionary_terms_from_json(json::array()).value().size(), 0u);
  EXPECT_EQ(ollama_config_from_json(json::parse(R"({"model":"m"})")).value().model, "m");
  EXPECT_EQ(gliner_config_from_json(json::object()).value(), GlinerConfig{});
  EXPECT_EQ(chunk_config_from_json(json::parse(R"({"max_chars":7})")).value(),
            (ChunkConfig{7, 200}));
  EXPECT_EQ(chunk_config_from_json(json(7)).error(),
            "invalid type: integer `7`, expected struct ChunkConfig");
}

// Kind labels are trimmed and matched without regard to case, and a secret label's suffix is
// uppercased (Secret_gh gives secret GH). A refusal quotes the label untrimmed, hence two spaces
// before city. A non-string gives the usual type message.
TEST(EntityKindFromJson, ParsesLabelsAndNamesRefusals) {
  using nlohmann::json;
  EXPECT_EQ(entity_kind_from_json(json(" org ")).value(), EntityKind(KindTag::kOrganization));
  EXPECT_EQ(entity_kind_from_json(json("Secret_gh")).value(), EntityKind::secret("GH"));
  EXPECT_EQ(entity_kind_from_json(json(" city")).error(), "type d'entité inconnu :  city");
  EXPECT_EQ(entity_kind_from_json(json(3)).error(), "invalid type: integer `3`, expected a string");
  EXPECT_EQ(entity_kind_from_json(json::array()).error(),
            "invalid type: sequence, expected a string");
}

}  // namespace
}  // namespace tavel
