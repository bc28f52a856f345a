/*
 * Builds the texts that settings errors are made of. The describe_ functions name a refused value,
 * and the _message functions put such a name, a length or a field next to what was expected. Every
 * function returns a new string and keeps no state.
 */
#include "settings/value_messages.h"

#include "settings/string_escapes.h"

namespace tavel {

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  // The text goes through append_escaped with the JSON table before the closing quote, so the
  // message shows it escaped rather than raw.
  append_escaped(text, kJsonEscapes, out);
  out += '"';
  return out;
}

std::string describe_integer(std::string_view decimal) {
  return "integer `" + std::string(decimal) + "`";
}

std::string describe_float(std::string_view text) {
  return "floating point `" + std::string(text) + "`";
}

std::string describe_boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string invalid_type_message(std::string_view unexpected, std::string_view expected) {
  return "invalid type: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_value_message(std::string_view unexpected, std::string_view expected) {
  return "invalid value: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string unknown_mode_message(std::string_view name) {
  std::string out = "unknown variant `" + std::string(name) + "`, expected one of ";
  for (DetectionMode mode : kDetectionModes) {
    // A separator goes before every mode except the one equal to the first entry, so four modes
    // give three ", " separators and no trailing one. This relies on the first mode not appearing
    // again in kDetectionModes.
    if (mode != kDetectionModes[0]) out += ", ";
    out += '`';
    out += detection_mode_name(mode);
    out += '`';
  }
  return out;
}

std::string missing_field_message(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}

std::string unknown_entity_type_message(std::string_view text) {
  return "type d'entité inconnu : " + std::string(text);
}

}  // namespace tavel
