// What the shell answers for a path of its own scheme: the embedded asset decoded afresh, with
// its media type and, for a document, its content-security policy. No toolkit types, so the
// answers can be checked without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/app_manifest.h"

namespace tavel::shell {

struct PageResponse {
  std::string body;
  std::string content_type;  // with its charset
  std::string csp;           // the policy header of a document; empty for other assets
};

// The asset whose path is exactly `path`, decoded into a fresh buffer (nothing is cached), or
// nullopt when the table has no such path. Bytes that do not decode to the recorded size are a
// defect of the build and end the process.
std::optional<PageResponse> serve_page_asset(const AppManifest& manifest, std::string_view path);

// The decoded bytes of `asset`; same fault as above.
std::string decode_page_asset(const PageAsset& asset);

}  // namespace tavel::shell
