/*
 * Builds the client for the model server and lists its models. new_ollama_client pins the URL to a
 * loopback address, trims trailing slashes and pairs it with an HTTP client whose read timeout is
 * clamped. list_models sends GET /api/tags and turns each failure into a detector error.
 */
#include "tavel/ollama_client.h"

#include <algorithm>
#include <chrono>

#include "http_client.h"
#include "loopback_pinning.h"
#include "ollama_records.h"

namespace tavel {
namespace {

constexpr std::uint64_t kShortestReadTimeoutMs = 1000;

// Example: 0 or 500 ms becomes 1000 ms; a value above kLongestWait is cut down to it.
std::chrono::milliseconds read_timeout_for(std::uint64_t timeout_ms) {
  const std::uint64_t longest = static_cast<std::uint64_t>(kLongestWait.count());
  return std::chrono::milliseconds(std::clamp(timeout_ms, kShortestReadTimeoutMs, longest));
}

}  // namespace

Result<OllamaClient, CoreError> new_ollama_client(std::string_view url, std::uint64_t timeout_ms) {
  auto pinned = pin_loopback_url(url);
  if (!pinned) return fail(std::move(pinned.error()));
  std::string base_url = std::move(pinned.value());
  while (base_url.ends_with('/')) base_url.pop_back();
  // The trailing slashes were removed so that appending "/api/tags" never gives "//api/tags".
  return OllamaClient{std::move(base_url), std::make_shared<const HttpClient>(
                                               read_timeout_for(timeout_ms), kMaxReplyBytes)};
}

Result<std::vector<ModelInfo>, CoreError> list_models(const OllamaClient& client) {
  auto reply = client.http_client->get(client.base_url + "/api/tags");
  if (!reply) {
    const HttpFailure& failure = reply.error();
    // A failure before any body arrived means the server is unreachable; one while reading the
    // body means it answered badly, so it is reported as failed.
    if (!failure.reading_body) return fail(CoreError::detector_unavailable("ollama", failure.text));
    return fail(CoreError::detector_failed("ollama", unreadable_reply("/api/tags", failure.text)));
  }
  // The body arrived whole, so any remaining error is a JSON one.
  auto models = read_tags_response(reply.value().body);
  if (!models) {
    return fail(
        CoreError::detector_failed("ollama", unreadable_json_reply("/api/tags", models.error())));
  }
  return std::move(models.value());
}

}  // namespace tavel
