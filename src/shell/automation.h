// Start mode for end-to-end tests: lets WebKitWebDriver drive the real window. The driver starts
// the program itself (with --automation) and reaches it through WebKit's remote inspector; without
// the driver nothing listens.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/app_manifest.h"

namespace tavel::shell {

// Whether the process was started with --automation.
bool automation_requested();

// Allows automation on `context` and answers the driver's sessions with `view` (created with
// is-controlled-by-automation). `view` must outlive the context.
void allow_automation(WebKitWebContext* context, WebKitWebView* view, const AppManifest& manifest);

}  // namespace tavel::shell
