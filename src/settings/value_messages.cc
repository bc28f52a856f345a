#include "settings/value_messages.h"

#include <cstdio>

#include "tavel/text.h"

namespace tavel {

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    const char32_t c = decode_utf8(text, pos, &length);
    pos += length;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
          out += escape;
        } else {
          append_utf8(c, out);
        }
    }
  }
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
