// The textual half of the loopback-only policy for the model server's URL: no name is resolved
// and no connection opened here.
#pragma once

#include <string_view>

#include "tavel/types.h"

namespace tavel {

// Success when the URL starts with "http://" or "https://", has no user information, and its host
// is localhost, an address of 127.0.0.0/8 or ::1. Otherwise NonLoopbackUrl holding the whole URL
// exactly as given.
Result<Unit, CoreError> check_loopback_url(std::string_view url);

// True when the text is an IPv4 address of 127.0.0.0/8 or the IPv6 address ::1 in the strict forms
// of ip_address.h (no IPv4-mapped form, no zone index).
bool is_loopback_address(std::string_view host);

}  // namespace tavel
