/*
 * Pins the text selection_fingerprint makes of the settings that choose detectors: eleven fields
 * joined by bars, the model kept with its surrounding spaces and the threshold with three
 * decimals; entropy settings leave it unchanged while chunk size changes it.
 */
#include "state/backend_selection.h"

#include <gtest/gtest.h>

namespace tavel {
namespace {

TEST(SelectionFingerprint, ElevenValuesJoinedByBars) {
  TavelConfig settings = default_config();
  EXPECT_EQ(selection_fingerprint(settings),
            "Deterministic|http://127.0.0.1:11434||30000|2||0.500|10000|"
            "person,organization,project name,hostname,password,username|6000|200");
  settings.mode = DetectionMode::kOllamaAndGliner;
  settings.ollama.model = " llama3 ";
  settings.gliner.threshold = 0.3f;
  settings.gliner.labels = {"a", "b"};
  EXPECT_EQ(selection_fingerprint(settings),
            "OllamaAndGliner|http://127.0.0.1:11434| llama3 |30000|2||0.300|10000|a,b|6000|200");
}

// Only a setting the fingerprint covers, such as chunks.max_chars, makes two fingerprints differ.
TEST(SelectionFingerprint, OnlySelectionSettingsCount) {
  const TavelConfig base = default_config();
  TavelConfig entropy_changed = base;
  entropy_changed.entropy.threshold = 5.0;
  EXPECT_EQ(selection_fingerprint(base), selection_fingerprint(entropy_changed));
  TavelConfig chunks_changed = base;
  chunks_changed.chunks.max_chars = 5000;
  EXPECT_NE(selection_fingerprint(base), selection_fingerprint(chunks_changed));
}

}  // namespace
}  // namespace tavel
