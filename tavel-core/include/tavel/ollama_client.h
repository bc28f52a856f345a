// The client of the local language-model server (an Ollama server), the system's only network
// peer, and its one read-only exchange besides the chat: the list of installed models.
//
// Creating a client is where the loopback-only policy is enforced for real: the URL must pass
// check_loopback_url, the name localhost must resolve to loopback addresses only, and the URL is
// pinned to one address so that no later request resolves a name again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/types.h"

namespace tavel {

class HttpClient;

// The longest reply body read from the server, for /api/tags and /api/chat alike: 1 MiB. Ollama
// answers with a few kilobytes: a model list takes some 350 bytes per installed model, a chat
// reply the proposals for one window, which are words of that window. A longer body, or one that
// never ends, is read no further and is an unreadable reply: the listing fails with
// DetectorFailed, a chat window with its alert. The bound is kept low because reading a reply's
// JSON takes up to about a hundred times its size while it lasts.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 20;

// Copies share the HTTP client, its settings and its idle connections; dropping the last copy
// closes them. Safe to use from several threads.
struct OllamaClient {
  // The configured URL with localhost replaced by the chosen loopback address and the port
  // written out, every trailing '/' removed. Request paths are appended to it.
  std::string base_url;
  std::shared_ptr<const HttpClient> http_client;
};

// One installed model as the server lists it.
struct ModelInfo {
  std::string name;
  std::uint64_t size = 0;  // as the server gives it; 0 when absent

  friend bool operator==(const ModelInfo&, const ModelInfo&) = default;
};

// Checks the URL with check_loopback_url (its error unchanged), pins localhost to a loopback
// address (refusing it with NonLoopbackUrl unless every resolved address is loopback; a failed
// resolution is DetectorUnavailable), and builds the HTTP client: 2 s to connect,
// max(timeout_ms, 1000) ms for every wait for data, no proxy, at most 5 redirects and only to
// loopback targets, reply bodies read up to kMaxReplyBytes. Blocks for the resolution and up to
// 300 ms of probing per resolved address; a literal address costs nothing. No probe failing is
// an error: the first request reports it.
Result<OllamaClient, CoreError> new_ollama_client(std::string_view url, std::uint64_t timeout_ms);

// GET {base_url}/api/tags: the models in the server's order. DetectorUnavailable ("ollama", the
// HTTP client's text) when no answer below 400 arrives; DetectorFailed ("ollama",
// "réponse /api/tags illisible : …") when its body cannot be read, is longer than kMaxReplyBytes
// or is no valid model list. Blocks for the exchange.
Result<std::vector<ModelInfo>, CoreError> list_models(const OllamaClient& client);

}  // namespace tavel
