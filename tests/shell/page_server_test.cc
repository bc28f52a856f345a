/*
 * Checks the page assets built into the manifest and how serve_page_asset answers for them. The
 * stylesheet and script are renamed after their content and stored brotli-compressed. The HTML is
 * rewritten to refer to the new names. Serving returns decoded bodies, gives a content security
 * policy only to the HTML document, and matches exact paths only.
 */
#include "shell/page_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "startup/build_app_manifest.h"
#include "startup/page_assets.h"

namespace tavel::shell {
namespace {

// The page embedded in this test is tests/data/page.
std::string page_file(const std::string& name) {
  // TAVEL_TEST_DATA must be set; binary mode keeps the bytes exactly as on disk, so the
  // comparisons are byte for byte.
  std::ifstream in(std::string(std::getenv("TAVEL_TEST_DATA")) + "/page/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const AppManifest& manifest() {
  // Built on first use and shared by every test below.
  static const AppManifest built = build_app_manifest(page_asset_table());
  return built;
}

TEST(PageAssets, StylesheetAndScriptAreRenamedAfterTheirContent) {
  const auto& assets = manifest().assets.assets;
  ASSERT_EQ(assets.size(), 3u);
  ASSERT_TRUE(assets.contains("/index.html"));
  for (const auto& [path, asset] : assets) {
    EXPECT_EQ(path, asset.path);
    if (path != "/index.html") {
      // "index-" is followed by eight characters, each a letter, a digit, '_' or '-'.
      EXPECT_THAT(path, ::testing::MatchesRegex(R"(/assets/index-[A-Za-z0-9_-]{8}\.(css|js))"));
    }
    // Every stored body must be smaller than its decoded size.
    EXPECT_LT(asset.brotli.size(), asset.decoded_size) << path;
  }
}

TEST(PageAssets, DecodeToThePageWithTaggedReferences) {
  std::string css_path;
  std::string js_path;
  for (const auto& [path, asset] : manifest().assets.assets) {
    if (path.ends_with(".css")) css_path = path;
    if (path.ends_with(".js")) js_path = path;
  }
  EXPECT_EQ(serve_page_asset(manifest(), css_path)->body, page_file("index.css"));
  EXPECT_EQ(serve_page_asset(manifest(), js_path)->body, page_file("index.js"));

  std::string html = page_file("index.html");
  // 11 and 10 are the lengths of "./index.css" and "./index.js"; the served HTML must have the
  // renamed paths in their place.
  html.replace(html.find("./index.css"), 11, css_path);
  html.replace(html.find("./index.js"), 10, js_path);
  EXPECT_EQ(serve_page_asset(manifest(), "/index.html")->body, html);
}

TEST(ServePageAsset, AnswersMediaTypeAndPolicyOfTheDocumentOnly) {
  for (const auto& [path, asset] : manifest().assets.assets) {
    const auto response = serve_page_asset(manifest(), path);
    ASSERT_TRUE(response.has_value()) << path;
    EXPECT_EQ(response->body.size(), asset.decoded_size);
    if (path == "/index.html") {
      EXPECT_EQ(response->content_type, "text/html; charset=utf-8");
      EXPECT_TRUE(response->csp.starts_with("default-src 'self'; script-src 'self' 'sha256-"));
    } else {
      EXPECT_EQ(response->content_type, path.ends_with(".css") ? "text/css; charset=utf-8"
                                                               : "text/javascript; charset=utf-8");
      EXPECT_EQ(response->csp, "");
    }
  }
}

// A wrong case, a trailing slash, a missing leading slash, dot segments and the name before
// renaming all return no response.
TEST(ServePageAsset, MatchesWholePathsOnly) {
  for (const char* path : {"", "/", "index.html", "/index.html/", "/INDEX.HTML", "/index.htm",
                           "/assets/index.css", "/../index.html"}) {
    EXPECT_FALSE(serve_page_asset(manifest(), path).has_value()) << path;
  }
}

}  // namespace
}  // namespace tavel::shell
