// Small network facts tests need about the machine they run on.
#pragma once

#include <optional>
#include <string>

namespace tavel::test_support {

// A TCP port of 127.0.0.1 on which nothing listens (it was free a moment ago).
int unused_loopback_port();

// An IPv4 address of one of this machine's interfaces outside 127.0.0.0/8, when there is one:
// a real address a test can listen on to check that nothing is ever sent off loopback.
std::optional<std::string> non_loopback_ipv4();

}  // namespace tavel::test_support
