#include "detectors/registry.h"

#include <array>

#include "detectors/dictionary.h"
#include "detectors/entropy.h"
#include "detectors/patterns/patterns.h"
#include "detectors/secrets.h"
#include "detectors/structured.h"

namespace tavel {
namespace {

constexpr std::array<DeterministicDetector, 5> kDetectors = {{
    {dictionary_name,
     [](const TavelConfig& c) { return c.deterministic.dictionary && !c.dictionary.empty(); },
     [](const TavelConfig& c, std::string_view text) {
       return detect_dictionary(c.dictionary, text);
     }},
    {patterns_name, [](const TavelConfig& c) { return c.deterministic.patterns; },
     [](const TavelConfig&, std::string_view text) { return detect_patterns(text); }},
    {secrets_name, [](const TavelConfig& c) { return c.deterministic.secrets; },
     [](const TavelConfig&, std::string_view text) {
       return detect_secrets(force_secret_rules(), text);
     }},
    {structured_name, [](const TavelConfig& c) { return c.deterministic.structured; },
     [](const TavelConfig&, std::string_view text) { return detect_structured(text); }},
    {entropy_name, [](const TavelConfig& c) { return c.deterministic.entropy; },
     [](const TavelConfig& c, std::string_view text) { return detect_entropy(c.entropy, text); }},
}};

}  // namespace

std::span<const DeterministicDetector> deterministic_detectors() { return kDetectors; }

}  // namespace tavel
