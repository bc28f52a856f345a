// The Markdown report that answers every anonymisation, shown in the page's report drawer.
#pragma once

#include <string>
#include <vector>

#include "tavel/pipeline.h"

namespace tavel {

// One line per exclusion of the request ("1 valeur exclue par l'utilisateur": the value itself is
// never written), then one per manual entity ("1 valeur marquée comme {label}").
std::vector<std::string> manual_action_lines(const AnonymizeRequest& request);

// The report of a run whose alerts and status are final (selection alerts already merged).
std::string render_report(const AnonymizeResult& result,
                          const std::vector<std::string>& manual_actions);

}  // namespace tavel
