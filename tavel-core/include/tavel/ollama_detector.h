// The contextual detector: asks a local language model, through the model server's chat
// endpoint, for the names of persons, organisations and projects, bare host names, and passwords
// and user names given in prose, which no pattern can see. The text is cut into windows; each
// window goes out with a fixed French system prompt and a JSON schema that forces the answer's
// shape, and only proposals found exactly, as whole words, in their window become candidates.
// Every failure becomes an alert and a status: detection never fails a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tavel/ollama_client.h"
#include "tavel/pipeline.h"

namespace tavel {

namespace embedded {
extern const std::string_view SYSTEM_PROMPT;
}
// The system message of every chat request: a French text of 957 bytes, 17 lines.
using embedded::SYSTEM_PROMPT;

// Immutable after construction; `detect` blocks the calling thread for every exchange and starts
// no thread.
class OllamaDetector final : public ContextDetector {
 public:
  // `client` comes from new_ollama_client (the loopback rules already applied); `model` is the
  // effective model name; the sizes and the retry count come from the settings.
  OllamaDetector(OllamaClient client, std::string model, std::size_t max_chars,
                 std::size_t overlap_chars, std::uint32_t max_retries);

  // "ollama:{model}", also the detector label of every candidate.
  std::string name() const override;

  // Windows of the text go one after the other, each tried at most max_retries + 1 times; only an
  // unreadable `content` is tried again. A failed window adds one MODEL_TIMEOUT or
  // MODEL_INVALID_JSON alert; proposals not found in their window and unknown types are counted
  // in one MODEL_UNKNOWN_VALUE and one MODEL_UNKNOWN_TYPE alert after them. Status: complete when
  // no window failed, partial when some did, failed when all did. An empty text sends nothing.
  DetectorOutput detect(std::string_view text) override;

 private:
  OllamaClient client_;
  std::string model_;
  std::string_view label_;  // "ollama:{model}", kept for the process: candidates view it
  std::size_t max_chars_;
  std::size_t overlap_chars_;
  std::uint32_t max_retries_;
};

}  // namespace tavel
