/*
 * Builds the application manifest from the page asset table and checks the result. The checks
 * cover product fields, the single main window, the exact security policy text, the command
 * grants, and the script hash. The policy header must then carry that hash.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "shell/content_security_policy.h"
#include "startup/build_app_manifest.h"
#include "startup/page_assets.h"

namespace tavel {
namespace {

// A function-local static, so the manifest is built once and every test reads that same build.
const shell::AppManifest& manifest() {
  static const shell::AppManifest built = build_app_manifest(page_asset_table());
  return built;
}

TEST(BuildAppManifest, DescribesTheApplication) {
  const auto& app = manifest();
  EXPECT_EQ(app.product_name, "Tessavel");
  EXPECT_EQ(app.version.major, 1u);
  EXPECT_EQ(app.version.minor, 0u);
  EXPECT_EQ(app.version.patch, 0u);
  EXPECT_EQ(app.version.pre_release, "");
  EXPECT_EQ(app.version.build_metadata, "");
  EXPECT_TRUE(app.identifier.ends_with(".tessavel")) << app.identifier;
  EXPECT_EQ(app.description, "Application de bureau Tessavel.");
  EXPECT_EQ(app.package_name, "tessavel-app");
  EXPECT_FALSE(app.authors.empty());
  // A 32 by 32 icon with four bytes per pixel.
  EXPECT_EQ(app.window_icon.size(), 32u * 32u * 4u);
}

TEST(BuildAppManifest, HasTheOneMainWindow) {
  ASSERT_EQ(manifest().windows.size(), 1u);
  const auto& window = manifest().windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Tessavel");
  EXPECT_EQ(window.width, 1180);
  EXPECT_EQ(window.height, 780);
  EXPECT_EQ(window.min_width, 560);
  EXPECT_EQ(window.min_height, 480);
  EXPECT_TRUE(window.center);
}

// The comparison covers the whole text, so any reorder or extra space of a directive fails it.
TEST(BuildAppManifest, PolicyHasTheTenDirectivesInOrder) {
  EXPECT_EQ(manifest().csp,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; font-src 'self'; connect-src 'self' ipc: "
            "http://ipc.localhost; object-src 'none'; frame-src 'none'; base-uri 'self'; "
            "form-action 'none'");
}

TEST(BuildAppManifest, GrantsTheShellServiceCommandsToMainOnly) {
  // These counts add up to 99. So, together with the set of 99 distinct pairs below, no service
  // and command pair is granted twice.
  const std::map<std::string, int> expected = {
      {"app", 8},     {"event", 4},     {"image", 5},           {"menu", 22},
      {"path", 8},    {"resources", 1}, {"tray", 12},           {"webview", 4},
      {"window", 29}, {"clipboard", 3}, {"global_shortcut", 3},
  };
  std::map<std::string, int> counted;
  std::set<std::pair<std::string, std::string>> distinct;
  for (const auto& grant : manifest().command_grants) {
    ++counted[grant.service];
    distinct.emplace(grant.service, grant.command);
    EXPECT_EQ(grant.window_pattern, "main");
  }
  EXPECT_EQ(manifest().command_grants.size(), 99u);
  EXPECT_EQ(distinct.size(), 99u);
  EXPECT_EQ(counted, expected);
}

TEST(BuildAppManifest, DocumentPolicyCarriesTheShellScriptHash) {
  const auto& assets = manifest().assets;
  ASSERT_EQ(assets.global_script_hashes.size(), 1u);
  const std::string& hash = assets.global_script_hashes.front();
  // The prefix "'sha256-" is 8 characters, the base64 of a 32-byte digest is 44, and the closing
  // quote is 1: 53 in all.
  EXPECT_EQ(hash.size(), 53u);
  EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("'")) << hash;
  ASSERT_TRUE(assets.page_script_hashes.contains("/index.html"));
  EXPECT_TRUE(assets.page_script_hashes.at("/index.html").empty());

  const std::string header =
      shell::content_security_policy_header(manifest().csp, assets, "/index.html");
  // The first "script-src" in the header must be the one that carries the hash, right after
  // 'self'.
  EXPECT_EQ(header.find("script-src 'self' " + hash + "; style-src"), header.find("script-src"));
  // The header is the policy plus one space and the hash. The empty page list for "/index.html"
  // adds nothing.
  EXPECT_EQ(header.size(), manifest().csp.size() + 1 + hash.size());
}

}  // namespace
}  // namespace tavel
