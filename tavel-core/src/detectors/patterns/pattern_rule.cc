/*
 * Compiles a rule's pattern with its search hint and aborts the process, naming the rule, when
 * compilation fails.
 */
#include "detectors/patterns/pattern_rule.h"

#include <cstdio>
#include <cstdlib>

namespace tavel {

CompiledRule::CompiledRule(const PatternRule& rule)
    : rule_(rule), pattern_(rule.pattern, rule.hint) {
  require_compiled(pattern_, rule.name);
}

void require_compiled(const Pattern& pattern, std::string_view name) {
  if (pattern.ok()) return;
  std::fprintf(stderr, "embedded pattern %.*s does not compile: %s\n",
               static_cast<int>(name.size()), name.data(), pattern.error().c_str());
  // Aborting here means no CompiledRule ever holds a failed pattern.
  std::abort();
}

}  // namespace tavel
