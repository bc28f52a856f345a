// The structured detector: credentials and hosts that a text assigns to well-known keys.
// Password values (password=…, mot_de_passe: …, --requirepass …) and user names (user=…) become
// its own candidates, labelled "structured:<name>"; host-key values (host=…, Data Source=…) and
// the host of a JDBC URL written with '@' but no "//" are handed to the URL-authority parser of the
// pattern detector, whose "regex:url_*" candidates it appends. Key names may be quoted
// ("password": …, 'user' => …) and a quoted password or user name runs to its closing quote.
// Empty, templated, masked and placeholder values are left alone, and so is a key word that opens
// a URL's user information (scheme://app_user:…@host): the URL's own candidates stand.
#pragma once

#include <string_view>
#include <vector>

#include "detectors/structured_patterns.h"
#include "tavel/types.h"

namespace tavel {

// "structured".
std::string_view structured_name();

// Passwords (key then command-line option), user names, host keys and JDBC hosts, in that order.
// Never fails; no alerts.
DetectorOutput detect_structured(std::string_view text);
// Appends the same candidates to `out`.
void detect_structured(std::string_view text, std::vector<Candidate>& out);

// Appends a candidate labelled `label` ("structured:<name>", static text) of `kind` over the value
// of each successive match of `pattern` in the text of `starts` (the capture group that took part),
// unless it holds a template value or only the second character of ':=' or '=>', or the match's
// key opens a URL's user information.
void scan_key_value(const StructuredStarts& starts, StructuredPattern pattern,
                    const EntityKind& kind, std::string_view label, float confidence,
                    std::vector<Candidate>& out);

// True when `value` is no real value: blank, a template ("${…}", "$(…)", "%(…)", "{{…}}", or
// starting with '$' or '<'), a mask made only of '*', '-' and '.', or a placeholder word such as
// "changeme" or "redacted" in any ASCII case (compared whole, after trimming white space).
bool is_template_value(std::string_view value);

}  // namespace tavel
