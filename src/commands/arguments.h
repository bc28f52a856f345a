// Readers of the commands' JSON arguments. Each returns the value or the JSON reader's message;
// the dispatcher wraps a message into the invalid-argument error naming the key and the command.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tavel/pipeline.h"
#include "tavel/result.h"

namespace tavel {

// A JSON string; anything else is "invalid type: {}, expected a string".
Result<std::string, std::string> read_text_argument(const nlohmann::json& value);

// An object with `text` (required), `exclusions` and `manual_entities` (empty when absent), or an
// array of one to three of them in that order.
Result<AnonymizeRequest, std::string> read_anonymize_request(const nlohmann::json& value);

// An object with `value` and `type` (both required), or an array of exactly those two.
Result<ManualEntity, std::string> read_manual_entity(const nlohmann::json& value);

}  // namespace tavel
