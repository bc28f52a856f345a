#include "tavel/loopback.h"

#include <gtest/gtest.h>

namespace tavel {
namespace {

TEST(CheckLoopbackUrl, Accepts) {
  for (std::string_view url : {
           "http://127.0.0.1:11434",
           "http://localhost:11434",
           "https://localhost",
           "http://127.255.255.254/api",
           "http://[::1]",
           "http://[::1]:11434",
           "http://[0:0:0:0:0:0:0:1]:80",
           "http://[127.0.0.1]",
           "http://[localhost]",
           "http://[::1",
           "http://localhost:abc",
           "http://localhost/a@b",
           "http://localhost?x",
       }) {
    EXPECT_TRUE(check_loopback_url(url).ok()) << url;
  }
}

TEST(CheckLoopbackUrl, RefusesWithTheWholeUrl) {
  for (std::string_view url : {
           "HTTP://localhost",
           "http://LOCALHOST",
           "http://localhost.",
           "http://::1",
           "http://user@localhost",
           "http://u:p@127.0.0.1",
           "http://127.0.0.01",
           "http://127.1",
           "http://0.0.0.0",
           "http://[::ffff:127.0.0.1]",
           "http://[fe80::1%25eth0]",
           "ftp://localhost",
           "http://",
           " http://localhost",
           "",
           "http://10.0.0.1:11434 ",
           "http://example.com",
           "http:/localhost",
       }) {
    auto result = check_loopback_url(url);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_EQ(result.error(), CoreError::non_loopback_url(std::string(url)));
  }
}

}  // namespace
}  // namespace tavel
