/*
 * Tests that content_security_policy_header appends the global script hashes, then the requested
 * page's hashes, to the script-src directive alone, and returns the policy unchanged when there is
 * nothing to add.
 */
#include "shell/content_security_policy.h"

#include <gtest/gtest.h>

namespace tavel::shell {
namespace {

TEST(ContentSecurityPolicyHeader, AppendsGlobalThenPageHashesToScriptSrcOnly) {
  AssetTable assets;
  assets.global_script_hashes = {"'sha256-global'"};
  assets.page_script_hashes["/index.html"] = {"'sha256-one'", "'sha256-two'"};
  // script-src-elem starts with the same letters as script-src but must stay unchanged.
  const std::string csp = "default-src 'self'; script-src 'self'; script-src-elem 'self'";

  EXPECT_EQ(content_security_policy_header(csp, assets, "/index.html"),
            "default-src 'self'; script-src 'self' 'sha256-global' 'sha256-one' 'sha256-two'; "
            "script-src-elem 'self'");
  // A page with no entry of its own still receives the global hashes.
  EXPECT_EQ(content_security_policy_header(csp, assets, "/other.html"),
            "default-src 'self'; script-src 'self' 'sha256-global'; script-src-elem 'self'");
}

TEST(ContentSecurityPolicyHeader, LeavesThePolicyAsItIsWithoutHashes) {
  const std::string csp = "script-src 'self'; object-src 'none'";
  EXPECT_EQ(content_security_policy_header(csp, AssetTable{}, "/index.html"), csp);
}

}  // namespace
}  // namespace tavel::shell
