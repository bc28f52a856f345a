/*
 * Checks that default_config has fixed sizes, a lower-case exact allowlist and passes validation,
 * then runs validate_config over a table of single edits. Each row starts from fresh defaults,
 * applies its change and keeps a copy. Validation must leave the config equal to that copy and
 * return either success or one exact invalid_config message. When two fields are wrong, only the
 * first message comes back, which fixes the order of the checks.
 */
#include "tavel/config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tavel/text.h"

namespace tavel {
namespace {

TEST(DefaultConfig, HoldsTheDocumentedDefaultsAndValidates) {
  const TavelConfig config = default_config();
  EXPECT_TRUE(validate_config(config).ok());
  // These counts are set by the defaults, so adding or removing an entry there means changing them
  // here.
  EXPECT_EQ(config.allowlist.exact.size(), 29u);
  EXPECT_EQ(config.allowlist.domain_suffixes.size(), 7u);
  EXPECT_EQ(config.allowlist.domains.size(), 26u);
  EXPECT_EQ(config.ollama.url, "http://127.0.0.1:11434");
  EXPECT_EQ(config.gliner.labels.size(), 6u);
  EXPECT_EQ(config.global_shortcut, "CmdOrCtrl+Shift+S");
  // Each value of default_exact_allowlist is in the set, and every stored entry already equals its
  // ASCII lower case.
  for (const auto& value : default_exact_allowlist())
    EXPECT_TRUE(config.allowlist.exact.count(value));
  for (const auto& v : config.allowlist.exact) EXPECT_EQ(v, ascii_lower(v));
}

// One row: the name labels failures, change edits a default config, and a null expected means
// validation must pass.
struct ValidationCase {
  const char* name;
  std::function<void(TavelConfig&)> change;
  const char* expected;  // nullptr: passes
};

TEST(ValidateConfig, ChecksInOrder) {
  // Bounds read off the rows: thresholds 0 and 8 pass, while a hair above 8 or NaN fail; a base
  // domain of blanks alone fails, non-breaking space included; the overlap must stay strictly
  // below max_chars even at 0; the GLiNER threshold is checked in deterministic mode, but the
  // labels only in a GLiNER mode, where one empty label still passes.
  const ValidationCase cases[] = {
      {"threshold 0", [](TavelConfig& c) { c.entropy.threshold = 0; }, nullptr},
      {"threshold 8", [](TavelConfig& c) { c.entropy.threshold = 8; }, nullptr},
      {"threshold above 8", [](TavelConfig& c) { c.entropy.threshold = 8.000001; },
       "le seuil d'entropie doit être compris entre 0 et 8 bits par caractère"},
      {"threshold NaN",
       [](TavelConfig& c) { c.entropy.threshold = std::numeric_limits<double>::quiet_NaN(); },
       "le seuil d'entropie doit être compris entre 0 et 8 bits par caractère"},
      {"min length 7", [](TavelConfig& c) { c.entropy.min_length = 7; },
       "la longueur minimale d'un token à forte entropie doit être d'au moins 8"},
      {"min length 8", [](TavelConfig& c) { c.entropy.min_length = 8; }, nullptr},
      {"blank base domain", [](TavelConfig& c) { c.substitutes.base_domain = " \t\u00a0"; },
       "le domaine substitut de base ne peut pas être vide"},
      {"letter between blanks", [](TavelConfig& c) { c.substitutes.base_domain = " x "; }, nullptr},
      {"overlap equals max",
       [](TavelConfig& c) { c.chunks.overlap_chars = c.chunks.max_chars = 100; },
       "le chevauchement doit être strictement inférieur à la taille de chunk"},
      {"max 0 overlap 0", [](TavelConfig& c) { c.chunks.overlap_chars = c.chunks.max_chars = 0; },
       "le chevauchement doit être strictement inférieur à la taille de chunk"},
      {"two faults, first reported",
       [](TavelConfig& c) {
         // Threshold -1 and an empty domain are both wrong; the threshold message wins, so entropy
         // is checked before substitutes.
         c.entropy.threshold = -1;
         c.substitutes.base_domain = "";
       },
       "le seuil d'entropie doit être compris entre 0 et 8 bits par caractère"},
      {"deterministic ignores the URL",
       [](TavelConfig& c) { c.ollama.url = "http://10.0.0.5:11434"; }, nullptr},
      {"gliner threshold in deterministic mode", [](TavelConfig& c) { c.gliner.threshold = 1.5f; },
       "le seuil de confiance GLiNER doit être compris entre 0 et 1"},
      {"empty labels in deterministic mode", [](TavelConfig& c) { c.gliner.labels.clear(); },
       nullptr},
      {"empty labels in gliner mode",
       [](TavelConfig& c) {
         c.mode = DetectionMode::kGliner;
         c.gliner.labels.clear();
       },
       "au moins une étiquette est nécessaire pour interroger GLiNER"},
      {"one empty label in gliner mode",
       [](TavelConfig& c) {
         c.mode = DetectionMode::kOllamaAndGliner;
         c.gliner.labels = {""};
       },
       nullptr},
  };
  for (const auto& c : cases) {
    TavelConfig config = default_config();
    c.change(config);
    const TavelConfig before = config;
    auto result = validate_config(config);
    // A NaN threshold never compares equal to itself, so the unchanged check is skipped for the
    // NaN row.
    if (!std::isnan(config.entropy.threshold)) {
      EXPECT_EQ(config, before) << c.name;
    }
    if (c.expected == nullptr) {
      EXPECT_TRUE(result.ok()) << c.name;
    } else {
      // ASSERT ends the whole test at the first row that wrongly passes, so later rows are not
      // run.
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.error(), CoreError::invalid_config(c.expected)) << c.name;
    }
  }
}

// The same URL passes in deterministic mode; in Ollama mode the loopback error comes back as it
// is, not wrapped in invalid_config.
TEST(ValidateConfig, OllamaModeReportsTheLoopbackErrorUnchanged) {
  TavelConfig config = default_config();
  config.mode = DetectionMode::kOllama;
  config.ollama.url = "http://10.0.0.5:11434";
  auto result = validate_config(config);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), CoreError::non_loopback_url("http://10.0.0.5:11434"));
}

}  // namespace
}  // namespace tavel
