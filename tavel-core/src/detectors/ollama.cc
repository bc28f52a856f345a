// Each window is read in attempts, one after the other, the request built anew each time. A
// failed exchange or an unreadable reply body ends the window at once: they tell of the server,
// and asking again would only wait again. An unreadable `content` is the model's own slip, so it
// is asked for again, up to max_retries more times.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "chunk.h"
#include "http_client.h"
#include "intern.h"
#include "ollama_records.h"
#include "tavel/ollama_detector.h"
#include "tavel/text.h"

namespace tavel {
namespace {

using Json = nlohmann::json;

constexpr float kDefaultConfidence = 0.75f;
// Characters that belong to a word around a proposed value, besides letters and digits.
constexpr std::u32string_view kWordExtras = U"_-";

struct ProposalCounts {
  std::size_t absent_values = 0;
  std::size_t unknown_types = 0;
};

// The `format` schema that forces the shape of the model's answer.
Json entities_schema() {
  const Json entity_kinds =
      Json::array({"PERSON", "ORGANIZATION", "PROJECT", "HOSTNAME", "PASSWORD", "USERNAME"});
  const Json entity = {
      {"type", "object"},
      {"properties",
       {{"value", {{"type", "string"}}},
        {"type", {{"type", "string"}, {"enum", entity_kinds}}},
        {"confidence", {{"type", "number"}}}}},
      {"required", Json::array({"value", "type"})},
  };
  return {
      {"type", "object"},
      {"properties", {{"entities", {{"type", "array"}, {"items", entity}}}}},
      {"required", Json::array({"entities"})},
  };
}

// Compact, members in byte order of their names (nlohmann's objects are sorted maps).
std::string chat_request_body(std::string_view model, std::string_view window) {
  const Json body = {
      {"model", model},
      {"stream", false},
      {"think", false},
      {"format", entities_schema()},
      {"options", {{"temperature", 0}}},
      {"messages", Json::array({
                       {{"role", "system"}, {"content", SYSTEM_PROMPT}},
                       {{"role", "user"}, {"content", window}},
                   })},
  };
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Alert exchange_failed(std::string reason) {
  return {core_error_text(CoreError::detector_failed("ollama", std::move(reason))) +
              " — extrait ignoré.",
          AlertCode::kModelTimeout};
}

// The window's proposals, or the alert that ends the window.
Result<std::vector<ProposedEntity>, Alert> ask_model(const OllamaClient& client,
                                                     std::string_view model,
                                                     std::string_view window,
                                                     std::uint32_t max_retries) {
  const std::string url = client.base_url + "/api/chat";
  const std::uint64_t attempts = std::uint64_t{max_retries} + 1;
  std::string last_error;
  for (std::uint64_t attempt = 0; attempt < attempts; ++attempt) {
    auto reply = client.http_client->post_json(url, chat_request_body(model, window));
    if (!reply) {
      const HttpFailure& failure = reply.error();
      return fail(exchange_failed(failure.reading_body ? unreadable_reply("/api/chat", failure.text)
                                                       : failure.text));
    }
    auto content = read_chat_content(reply.value().body);
    if (!content) return fail(exchange_failed(unreadable_json_reply("/api/chat", content.error())));
    auto proposals = read_proposed_entities(content.value());
    if (proposals) return std::move(proposals.value());
    last_error = "JSON invalide : " + proposals.error();
  }
  return fail(
      Alert{last_error + " après " + std::to_string(attempts) + " tentative(s) — extrait ignoré.",
            AlertCode::kModelInvalidJson});
}

// Starts of the occurrences of `value` in `text` that stand as whole words. The search resumes
// after every occurrence, counted or not, so occurrences never overlap.
std::vector<std::size_t> whole_word_occurrences(std::string_view text, std::string_view value) {
  std::vector<std::size_t> starts;
  if (value.empty()) return starts;
  for (std::size_t pos = text.find(value); pos != std::string_view::npos;
       pos = text.find(value, pos + value.size())) {
    if (is_word_boundary(text, pos, pos + value.size(), kWordExtras)) starts.push_back(pos);
  }
  return starts;
}

void add_candidates(const TextChunk& window, const std::vector<ProposedEntity>& proposals,
                    std::string_view label, std::vector<Candidate>& candidates,
                    ProposalCounts& counts) {
  for (const ProposedEntity& proposal : proposals) {
    auto kind = parse_entity_kind(proposal.type);
    if (!kind) {
      ++counts.unknown_types;
      continue;
    }
    const std::string_view value = trim_unicode_white_space(proposal.value);
    const std::vector<std::size_t> starts = whole_word_occurrences(window.text, value);
    if (starts.empty()) {
      ++counts.absent_values;
      continue;
    }
    const float confidence =
        std::clamp(proposal.confidence.value_or(kDefaultConfidence), 0.0f, 1.0f);
    for (std::size_t start : starts) {
      const std::uint64_t begin = window.offset + start;
      candidates.push_back({label, kind.value(), begin, begin + value.size(), confidence});
    }
  }
}

// "ollama:{model}", kept until the process ends: candidates only view their label and may outlive
// the detector that made them. One entry per model name ever used.
std::string_view model_label(const std::string& model) { return intern("ollama:" + model); }

}  // namespace

OllamaDetector::OllamaDetector(OllamaClient client, std::string model, std::size_t max_chars,
                               std::size_t overlap_chars, std::uint32_t max_retries)
    : client_(std::move(client)),
      model_(std::move(model)),
      label_(model_label(model_)),
      max_chars_(max_chars),
      overlap_chars_(overlap_chars),
      max_retries_(max_retries) {}

std::string OllamaDetector::name() const { return std::string(label_); }

DetectorOutput OllamaDetector::detect(std::string_view text) {
  DetectorOutput output;
  const std::vector<TextChunk> windows = chunk_text(text, max_chars_, overlap_chars_);
  ProposalCounts counts;
  std::size_t failed = 0;
  for (const TextChunk& window : windows) {
    auto proposals = ask_model(client_, model_, window.text, max_retries_);
    if (!proposals) {
      output.alerts.push_back(std::move(proposals.error()));
      ++failed;
      continue;
    }
    add_candidates(window, proposals.value(), label_, output.candidates, counts);
  }
  if (counts.absent_values > 0) {
    output.alerts.push_back(
        {std::to_string(counts.absent_values) + " valeur(s) absente(s) du texte ont été ignorées.",
         AlertCode::kModelUnknownValue});
  }
  if (counts.unknown_types > 0) {
    output.alerts.push_back(
        {std::to_string(counts.unknown_types) + " entité(s) d'un type inconnu ont été ignorées.",
         AlertCode::kModelUnknownType});
  }
  if (failed == 0) {
    output.status = RunStatus::kComplete;
  } else {
    output.status = failed < windows.size() ? RunStatus::kPartial : RunStatus::kFailed;
  }
  return output;
}

}  // namespace tavel
