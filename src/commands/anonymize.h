// The main action: one engine run on the session with the selected contextual detector, the
// selection's fallback alerts merged in, and the Markdown report.
#pragma once

#include <string>

#include "commands/command_context.h"
#include "tavel/pipeline.h"

namespace tavel {

// Never fails once the request is read: every problem of the run travels inside the answer.
CommandOutcome anonymize_command(SharedAppState& shared, const AnonymizeRequest& request);

// The AnonymizeResponse object: status, text, entities, alerts, error (only when present), stats,
// report.
std::string anonymize_response_json(const AnonymizeResult& result, const std::string& report);

}  // namespace tavel
