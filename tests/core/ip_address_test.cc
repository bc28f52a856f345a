#include "tavel/ip_address.h"

#include <gtest/gtest.h>

namespace tavel {
namespace {

TEST(ParseIpv4, StrictDottedDecimal) {
  EXPECT_EQ(parse_ipv4("192.168.1.20"), (Ipv4Bytes{192, 168, 1, 20}));
  EXPECT_EQ(parse_ipv4("0.0.0.0"), (Ipv4Bytes{0, 0, 0, 0}));
  for (std::string_view bad :
       {"010.0.0.1", "10.0.0.256", "127.1", "1.2.3.4.", " 1.2.3.4", "1.2.3.4 ", "1..2.3",
        "1.2.3.4.5", "", "1.2.3.0004", "+1.2.3.4", "\u0661.2.3.4"}) {
    EXPECT_FALSE(parse_ipv4(bad).has_value()) << bad;
  }
}

TEST(ParseIpv6, Rfc4291TextForms) {
  EXPECT_EQ(parse_ipv6("::1"), (Ipv6Groups{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(parse_ipv6("::"), Ipv6Groups{});
  EXPECT_EQ(parse_ipv6("2001:DB8::8:800:200C:417A"),
            (Ipv6Groups{0x2001, 0xdb8, 0, 0, 0x8, 0x800, 0x200c, 0x417a}));
  EXPECT_EQ(parse_ipv6("::ffff:127.0.0.1"), (Ipv6Groups{0, 0, 0, 0, 0, 0xffff, 0x7f00, 1}));
  EXPECT_EQ(parse_ipv6("1:2:3:4:5:6:7::"), (Ipv6Groups{1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(parse_ipv6("0:0:0:0:0:0:0:1"), (Ipv6Groups{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(parse_ipv6("1:2:3:4:5:6:1.2.3.4"), (Ipv6Groups{1, 2, 3, 4, 5, 6, 0x102, 0x304}));
  for (std::string_view bad : {":::", "1::2::3", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7", "12345::",
                               "fe80::1%eth0", ":1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8::", "g::1",
                               "::1.2.3.04", "1.2.3.4::", "", "1:2:3:4:5:6:7:1.2.3.4",
                               // More groups than an address holds, on either side of "::".
                               "1:2:3:4:5:6:7:8:1.2.3.4", "::1:2:3:4:5:6:7:8:9",
                               "1:2:3:4:5:6:7:8:9::", "1:2:3:4:5:6:7:8:9:a:b:c:d:e:f:0"}) {
    EXPECT_FALSE(parse_ipv6(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace tavel
