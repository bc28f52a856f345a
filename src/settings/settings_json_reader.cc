// The JSON form's node for the shared record readers. nlohmann::json keeps an object's members
// sorted by key, which is the reading order this form wants, and keeps unsigned, negative and
// float numbers apart.

#include "settings/float_text.h"
#include "settings/settings_json.h"
#include "settings/settings_records.h"
#include "settings/value_messages.h"

namespace tavel {
namespace {

using Json = nlohmann::json;

// Adapts a borrowed nlohmann::json value to the shared readers. Child nodes are built on the fly
// during visit, and each lives only for one visitor call.
class JsonNode final : public SettingsNode {
 public:
  explicit JsonNode(const Json& value) : value_(value) {}

  Type type() const override {
    switch (value_.type()) {
      case Json::value_t::boolean:
        return Type::kBoolean;
      // Signed and unsigned JSON integers both count as integers. A JSON float stays a float even
      // when it is integral, so 2.0 given to an integer field gets a type error.
      case Json::value_t::number_unsigned:
      case Json::value_t::number_integer:
        return Type::kInteger;
      case Json::value_t::number_float:
        return Type::kFloat;
      case Json::value_t::string:
        return Type::kString;
      case Json::value_t::array:
        return Type::kArray;
      case Json::value_t::object:
        return Type::kTable;
      case Json::value_t::null:
        return Type::kNull;
      default:  // binary values and the parser's discarded marker
        return Type::kOther;
    }
  }

  bool boolean() const override { return value_.get<bool>(); }

  // nlohmann stores a parsed non-negative integer as unsigned, so values above the int64 maximum
  // are returned from the first branch. A parsed negative integer is signed and yields none, which
  // the readers report as an invalid value, for example integer `-1`, expected u64.
  std::optional<std::uint64_t> non_negative_integer() const override {
    if (value_.is_number_unsigned()) return value_.get<std::uint64_t>();
    const auto value = value_.get<std::int64_t>();
    if (value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(value);
  }

  // get<double> converts integers as well, which lets float fields take integer values. A very
  // large u64 is rounded to the nearest double.
  double number() const override { return value_.get<double>(); }

  const std::string& string() const override { return value_.get_ref<const std::string&>(); }

  std::size_t size() const override { return value_.size(); }

  // An object passes each member's key, while an array passes an empty key for each element. The
  // first failing visitor call ends the walk and its status is returned.
  ReadStatus visit(const Visitor& visitor) const override {
    const bool is_object = value_.is_object();
    for (auto it = value_.begin(); it != value_.end(); ++it) {
      ReadStatus status = visitor(is_object ? std::string_view(it.key()) : std::string_view(),
                                  JsonNode(it.value()));
      if (!status) return status;
    }
    return Unit{};
  }

  std::string describe() const override { return describe_json(value_); }

  // JSON messages carry no position, so the bare message is the whole error text.
  std::string error(std::string_view message) const override { return std::string(message); }

  // In JSON, a mode given as a one-member object names its mode with null as the value.
  bool is_unit() const override { return value_.is_null(); }

  std::string not_a_mode_error() const override {
    return invalid_type_message(describe(), "string or map");
  }

  // If a record given as a JSON array has more elements than the record has fields, read_record
  // rejects it with an invalid length error.
  bool allows_surplus_values() const override { return false; }

 private:
  // This is a reference, so the node must not outlive the json value it was built from.
  const Json& value_;
};

// Builds a default record and lets the shared reader fill it, returning the reader's error text
// unchanged when it fails.
template <typename Record, ReadStatus (*Read)(const SettingsNode&, Record&)>
Result<Record, std::string> from_json(const Json& value) {
  Record record{};
  ReadStatus status = Read(JsonNode(value), record);
  if (!status) return fail(std::move(status.error()));
  return record;
}

}  // namespace

// Floats are described through json_float_text, so 2.5 shows as `2.5` and 0.000001 as `1e-6`. The
// default branch covers binary values and the parser's discarded marker.
std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return describe_boolean(value.get<bool>());
    case Json::value_t::number_unsigned:
      return describe_integer(std::to_string(value.get<std::uint64_t>()));
    case Json::value_t::number_integer:
      return describe_integer(std::to_string(value.get<std::int64_t>()));
    case Json::value_t::number_float:
      return describe_float(json_float_text(value.get<double>()));
    case Json::value_t::string:
      return describe_string(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "byte array";
  }
}

// The root is read exactly like any record, so it may be an object or an array in field order.
Result<TavelConfig, std::string> settings_from_json(const Json& value) {
  return from_json<TavelConfig, read_settings>(value);
}

Result<DetectionMode, std::string> detection_mode_from_json(const Json& value) {
  return from_json<DetectionMode, read_detection_mode>(value);
}

Result<DeterministicToggles, std::string> deterministic_toggles_from_json(const Json& value) {
  return from_json<DeterministicToggles, read_deterministic_toggles>(value);
}

Result<EntropySettings, std::string> entropy_settings_from_json(const Json& value) {
  return from_json<EntropySettings, read_entropy_settings>(value);
}

Result<SubstituteConfig, std::string> substitute_config_from_json(const Json& value) {
  return from_json<SubstituteConfig, read_substitute_config>(value);
}

Result<Allowlist, std::string> allowlist_from_json(const Json& value) {
  return from_json<Allowlist, read_allowlist>(value);
}

Result<std::vector<DictionaryTerm>, std::string> dictionary_terms_from_json(const Json& value) {
  return from_json<std::vector<DictionaryTerm>, read_dictionary_terms>(value);
}

Result<OllamaConfig, std::string> ollama_config_from_json(const Json& value) {
  return from_json<OllamaConfig, read_ollama_config>(value);
}

Result<GlinerConfig, std::string> gliner_config_from_json(const Json& value) {
  return from_json<GlinerConfig, read_gliner_config>(value);
}

Result<ChunkConfig, std::string> chunk_config_from_json(const Json& value) {
  return from_json<ChunkConfig, read_chunk_config>(value);
}

Result<EntityKind, std::string> entity_kind_from_json(const Json& value) {
  return from_json<EntityKind, read_entity_kind>(value);
}

}  // namespace tavel
