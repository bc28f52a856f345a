/*
 * Chooses the contextual detector for the settings and keeps it in AppState. selection_fingerprint
 * reduces the settings that shape a selection to one string. ensure_backend_selection compares
 * that string with the cached one and runs select_backend only when it changed. select_backend
 * probes the Ollama server and falls back to GLiNER, then to deterministic detection, adding one
 * alert per step. A selection with alerts goes to the fallback slot, so the next call builds it
 * again.
 */
#include "state/backend_selection.h"

#include <cstdio>

#include "join.h"
#include "state/app_state.h"
#include "tavel/ollama_client.h"
#include "tavel/ollama_detector.h"
#include "tavel/text.h"

namespace tavel {

std::string_view detection_mode_display_name(DetectionMode mode) {
  switch (mode) {
    case DetectionMode::kDeterministic:
      return "Deterministic";
    case DetectionMode::kOllama:
      return "Ollama";
    case DetectionMode::kGliner:
      return "Gliner";
    case DetectionMode::kOllamaAndGliner:
      return "OllamaAndGliner";
  }
  // Reached only for a value outside the four enumerators, which gets the deterministic name.
  return "Deterministic";
}

std::string selection_fingerprint(const TavelConfig& settings) {
  // Three decimals: 0.5f and 0.5001f both give "0.500", so thresholds closer than that share a
  // fingerprint.
  char threshold[64];
  std::snprintf(threshold, sizeof threshold, "%.3f",
                static_cast<double>(settings.gliner.threshold));
  // The order is fixed, and the labels keep their given order, so reordering the labels alone
  // changes the fingerprint.
  const std::string parts[] = {
      std::string(detection_mode_display_name(settings.mode)),
      settings.ollama.url,
      settings.ollama.model,
      std::to_string(settings.ollama.timeout_ms),
      std::to_string(settings.ollama.max_retries),
      settings.gliner.model_dir,
      threshold,
      std::to_string(settings.gliner.timeout_ms),
      join(settings.gliner.labels, ","),
      std::to_string(settings.chunks.max_chars),
      std::to_string(settings.chunks.overlap_chars),
  };
  return join(parts, "|");
}

namespace {

std::string fallback_alert_text(std::string_view detector, std::string_view reason,
                                std::string_view replacement) {
  return "Détecteur " + std::string(detector) + " indisponible (" + std::string(reason) +
         "). Repli sur " + std::string(replacement) +
         ". Le résultat est moins complet qu'avec le détecteur demandé.";
}

// Client, model list, installed wanted model: the detector, or why it cannot be used.
Result<std::unique_ptr<ContextDetector>, CoreError> probe_ollama(const TavelConfig& settings) {
  auto client = new_ollama_client(settings.ollama.url, settings.ollama.timeout_ms);
  if (!client.ok()) return fail(std::move(client.error()));
  auto models = list_models(client.value());
  if (!models.ok()) return fail(std::move(models.error()));
  std::string wanted(trim_unicode_white_space(settings.ollama.model));
  // A blank or empty model name means the built-in DEFAULT_OLLAMA_MODEL, as OllamaConfig's comment
  // states.
  if (wanted.empty()) wanted = DEFAULT_OLLAMA_MODEL;
  bool installed = false;
  // Exact byte comparison with the server's names, after trimming only the wanted name.
  for (const auto& model : models.value()) installed = installed || model.name == wanted;
  if (!installed) {
    return fail(CoreError::detector_unavailable(
        "ollama", "le modèle " + wanted + " n'est pas installé. Lancez « ollama pull " + wanted +
                      " », ou choisissez un modèle déjà présent."));
  }
  return std::unique_ptr<ContextDetector>(
      std::make_unique<OllamaDetector>(std::move(client.value()), wanted, settings.chunks.max_chars,
                                       settings.chunks.overlap_chars, settings.ollama.max_retries));
}

BackendSelection select_backend(const TavelConfig& settings) {
  BackendSelection selection;
  DetectionMode state = settings.mode;
  // Each pass either builds a detector or lowers the mode: Ollama or OllamaAndGliner, then Gliner,
  // then Deterministic. Example: OllamaAndGliner with the server down takes two passes and ends
  // with two alerts and mode Deterministic.
  while (state != DetectionMode::kDeterministic) {
    if (state == DetectionMode::kOllama || state == DetectionMode::kOllamaAndGliner) {
      auto detector = probe_ollama(settings);
      if (detector.ok()) {
        selection.detector = std::move(detector.value());
        break;
      }
      selection.alerts.push_back(
          {fallback_alert_text("ollama", core_error_text(detector.error()), "GLiNER"),
           AlertCode::kDetectorFallback});
      state = DetectionMode::kGliner;
    } else {
      // No GLiNER detector is built into this program.
      selection.alerts.push_back(
          {fallback_alert_text("GLiNER", "cette version a été compilée sans le support GLiNER",
                               "la détection déterministe seule"),
           AlertCode::kDetectorFallback});
      state = DetectionMode::kDeterministic;
    }
  }
  // On success the requested mode is kept, so OllamaAndGliner is reported though only the Ollama
  // detector is built.
  selection.mode = state;
  return selection;
}

}  // namespace

void ensure_backend_selection(AppState& state) {
  std::string fingerprint = selection_fingerprint(state.settings);
  // Only alert-free selections are cached, so after a fallback every call probes again.
  if (state.cached_selection && state.cached_selection->fingerprint == fingerprint) return;
  BackendSelection selection = select_backend(state.settings);
  if (selection.alerts.empty()) {
    state.cached_selection = CachedSelection{std::move(fingerprint), std::move(selection)};
    state.fallback_selection.reset();
  } else {
    state.cached_selection.reset();
    state.fallback_selection = std::move(selection);
  }
}

}  // namespace tavel
