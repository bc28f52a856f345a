// Compiles the engine's own fixed patterns. Their texts are part of the source, so a refusal is a
// defect of the build, not a run error: it ends the process on first use.
#pragma once

#include <memory>
#include <string_view>

#include "regex_dialect.h"

namespace tavel {

// The compiled pattern; writes "motif interne invalide" with `name` and the engine's reason to
// standard error and aborts when the dialect or RE2 refuses `pattern`. Meant to initialise a
// function-local static, which makes the compilation happen once even under concurrent first use.
std::unique_ptr<const Pattern> compile_builtin_pattern(std::string_view name,
                                                       std::string_view pattern);

}  // namespace tavel
