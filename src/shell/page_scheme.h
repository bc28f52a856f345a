// The shell's own URI scheme, from which the window's page and nothing else is loaded.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/app_manifest.h"

namespace tavel::shell {

inline constexpr std::string_view kPageScheme = "tessavel";
inline constexpr std::string_view kPageOrigin = "tessavel://localhost";

// The address of a page of the application: the window's relative `url` under the origin.
std::string page_uri(std::string_view url);

// Whether `uri` names something of the application's own origin.
bool is_page_uri(std::string_view uri);

// Answers every request of the scheme from the manifest's assets; other paths get a 404.
// `manifest` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const AppManifest& manifest);

}  // namespace tavel::shell
