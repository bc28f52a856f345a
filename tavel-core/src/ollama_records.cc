/*
 * Reads the model server's JSON replies into plain records, each error being the reader's text
 * passed on unchanged. Every public reader goes through read_document, which parses the text and
 * hands the top-level value to a lambda. The lambda opens one JsonRecord with the members it
 * expects and reads them by require or find. read_list applies an element reader across an
 * optional array, so one bad element fails the whole reply. The two reason builders format
 * messages for the client's errors.
 */
#include "ollama_records.h"

#include "json_reader.h"

namespace tavel {
namespace {

// Reads every element of an optional array member with `read_element`.
template <typename T, typename ReadElement>
Result<std::vector<T>, std::string> read_list(const JsonValue* member, ReadElement read_element) {
  std::vector<T> list;
  // An absent member gives an empty list rather than an error.
  if (member == nullptr) return list;
  auto items = read_json_array(*member);
  if (!items) return fail(std::move(items.error()));
  // The first element that fails stops the loop, and its error becomes the list's.
  for (const JsonValue& item : *items.value()) {
    auto element = read_element(item);
    if (!element) return fail(std::move(element.error()));
    list.push_back(std::move(element.value()));
  }
  return list;
}

Result<ModelInfo, std::string> read_model_info(const JsonValue& value) {
  // The names given to open are the members this record reads; require fails when one is missing,
  // and find returns null for it.
  auto record = JsonRecord::open(value, "ModelInfo", {"name", "size"});
  if (!record) return fail(std::move(record.error()));
  auto name_value = record.value().require("name");
  if (!name_value) return fail(std::move(name_value.error()));
  auto name = read_json_string(*name_value.value());
  if (!name) return fail(std::move(name.error()));
  // An absent size is left as 0.
  ModelInfo model{std::move(name.value()), 0};
  if (const JsonValue* size_value = record.value().find("size")) {
    auto size = read_json_u64(*size_value);
    if (!size) return fail(std::move(size.error()));
    model.size = size.value();
  }
  return model;
}

Result<std::string, std::string> read_required_string(const JsonRecord& record,
                                                      std::string_view name) {
  auto value = record.require(name);
  if (!value) return fail(std::move(value.error()));
  // The string reader's result is returned as is, error included.
  return read_json_string(*value.value());
}

Result<ProposedEntity, std::string> read_proposed_entity(const JsonValue& value) {
  auto record = JsonRecord::open(value, "ProposedEntity", {"value", "type", "confidence"});
  if (!record) return fail(std::move(record.error()));
  auto text = read_required_string(record.value(), "value");
  if (!text) return fail(std::move(text.error()));
  auto type = read_required_string(record.value(), "type");
  if (!type) return fail(std::move(type.error()));
  // Confidence starts empty and stays so when the member is missing.
  ProposedEntity entity{std::move(text.value()), std::move(type.value()), std::nullopt};
  if (const JsonValue* confidence_value = record.value().find("confidence")) {
    // The optional reader lets null stand for absent, so {"confidence": null} leaves it empty.
    auto confidence = read_json_optional_f32(*confidence_value);
    if (!confidence) return fail(std::move(confidence.error()));
    entity.confidence = confidence.value();
  }
  return entity;
}

// Parses the text and opens its top-level record.
template <typename ReadRecord>
auto read_document(std::string_view text, ReadRecord read_record)
    -> decltype(read_record(std::declval<const JsonValue&>())) {
  auto document = parse_json(text);
  // A syntax error stops here, before any record is opened.
  if (!document) return fail(std::move(document.error()));
  return read_record(document.value());
}

}  // namespace

std::string unreadable_reply(std::string_view endpoint, std::string_view http_error) {
  // The endpoint and the error text are joined by the fixed French wording.
  return "réponse " + std::string(endpoint) + " illisible : " + std::string(http_error);
}

std::string unreadable_json_reply(std::string_view endpoint, std::string_view json_error) {
  // JSON errors are reported through unreadable_reply with the prefix "Failed to read JSON: ", so
  // both kinds share one form.
  return unreadable_reply(endpoint, "Failed to read JSON: " + std::string(json_error));
}

Result<std::vector<ModelInfo>, std::string> read_tags_response(std::string_view body) {
  return read_document(
      body, [](const JsonValue& value) -> Result<std::vector<ModelInfo>, std::string> {
        auto record = JsonRecord::open(value, "TagsResponse", {"models"});
        if (!record) return fail(std::move(record.error()));
        // A reply with no "models" member reads as no models.
        return read_list<ModelInfo>(record.value().find("models"), read_model_info);
      });
}

Result<std::string, std::string> read_chat_content(std::string_view body) {
  return read_document(body, [](const JsonValue& value) -> Result<std::string, std::string> {
    auto response = JsonRecord::open(value, "ChatResponse", {"message"});
    if (!response) return fail(std::move(response.error()));
    // message is required, while its content is optional.
    auto message_value = response.value().require("message");
    if (!message_value) return fail(std::move(message_value.error()));
    auto message = JsonRecord::open(*message_value.value(), "ChatMessage", {"content"});
    if (!message) return fail(std::move(message.error()));
    const JsonValue* content = message.value().find("content");
    // A message without content gives an empty string, not an error.
    if (content == nullptr) return std::string();
    return read_json_string(*content);
  });
}

Result<std::vector<ProposedEntity>, std::string> read_proposed_entities(std::string_view content) {
  return read_document(
      content, [](const JsonValue& value) -> Result<std::vector<ProposedEntity>, std::string> {
        auto record = JsonRecord::open(value, "ProposedEntities", {"entities"});
        if (!record) return fail(std::move(record.error()));
        // A missing "entities" member gives an empty list.
        return read_list<ProposedEntity>(record.value().find("entities"), read_proposed_entity);
      });
}

}  // namespace tavel
