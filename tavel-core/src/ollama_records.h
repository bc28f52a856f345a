// The model server's replies, read strictly: members besides those read here are ignored, a
// member given twice or a required member missing makes the whole reply unreadable. Errors are
// the JSON reader's messages, with their positions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/ollama_client.h"

namespace tavel {

// The reason given for a reply whose body did not fully arrive:
// "réponse {endpoint} illisible : {the HTTP client's text}".
std::string unreadable_reply(std::string_view endpoint, std::string_view http_error);
// The reason given for a reply whose body is no valid record:
// "réponse {endpoint} illisible : Failed to read JSON: {the JSON reader's message}".
std::string unreadable_json_reply(std::string_view endpoint, std::string_view json_error);

// One entity the model proposes.
struct ProposedEntity {
  std::string value;
  std::string type;
  std::optional<float> confidence;  // null reads as absent
};

// The reply of GET /api/tags (`TagsResponse`): `models`, an array of `ModelInfo` (empty when
// absent), each with a required `name` and an optional `size`.
Result<std::vector<ModelInfo>, std::string> read_tags_response(std::string_view body);

// The reply of POST /api/chat (`ChatResponse`): the `content` of the required `message`, empty
// when absent.
Result<std::string, std::string> read_chat_content(std::string_view body);

// The text of that content (`ProposedEntities`): `entities`, empty when absent, each with a
// required `value` and `type` and an optional `confidence`.
Result<std::vector<ProposedEntity>, std::string> read_proposed_entities(std::string_view content);

}  // namespace tavel
