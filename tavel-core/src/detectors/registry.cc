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
     [](const TavelConfig& c, std::string_view text, std::vector<Candidate>& out) {
       detect_dictionary(c.dictionary, text, out);
     }},
    {patterns_name, [](const TavelConfig& c) { return c.deterministic.patterns; },
     [](const TavelConfig&, std::string_view text, std::vector<Candidate>& out) {
       detect_patterns(text, out);
     }},
    {secrets_name, [](const TavelConfig& c) { return c.deterministic.secrets; },
     [](const TavelConfig&, std::string_view text, std::vector<Candidate>& out) {
       detect_secrets(force_secret_rules(), text, out);
     }},
    {structured_name, [](const TavelConfig& c) { return c.deterministic.structured; },
     [](const TavelConfig&, std::string_view text, std::vector<Candidate>& out) {
       detect_structured(text, out);
     }},
    {entropy_name, [](const TavelConfig& c) { return c.deterministic.entropy; },
     [](const TavelConfig& c, std::string_view text, std::vector<Candidate>& out) {
       detect_entropy(c.entropy, text, out);
     }},
}};

}  // namespace

std::span<const DeterministicDetector> deterministic_detectors() { return kDetectors; }

}  // namespace tavel
