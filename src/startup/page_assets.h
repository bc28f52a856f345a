// The page's three files as built with the program: generated at build time from the page's
// index.html, index.css and index.js (see tools/embed_page_assets.cc).
#pragma once

#include "shell/app_manifest.h"

namespace tavel {

shell::AssetTable page_asset_table();

}  // namespace tavel
