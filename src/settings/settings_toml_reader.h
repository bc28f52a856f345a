// Reading the settings TOML text: the settings file at start and the text of an import.
#pragma once

#include <string>
#include <string_view>

#include "tavel/config.h"
#include "tavel/result.h"

namespace tavel {

// Reads a TOML 1.0 text (the settings header is an ordinary comment) into a new record. Absent keys
// take their defaults (inside a present `allowlist`, absent lists are empty), unknown keys are
// skipped, every recognised value must have its type; values are not judged (validate_config
// does). Keys are read in the order of the text, so the error reported is the first in the text.
//
// On failure returns the error text, lines ending with a line feed: "TOML parse error at line L,
// column C", a gutter line, the source line, a caret line under the offending span, then the
// message (a syntax message of the TOML parser, one of the value messages such as "invalid
// value: integer `-1`, expected u64", or "imbrication trop profonde : plus de 256 niveaux de
// tables et de tableaux" for a text nesting deeper than kMaxTomlNesting, which the parser never
// sees). Lines and columns count characters from 1, header included.
Result<TavelConfig, std::string> settings_from_toml(std::string_view text);

// An independent deep copy of the record.
TavelConfig clone_settings(const TavelConfig& config);

}  // namespace tavel
