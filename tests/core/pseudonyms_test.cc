/*
 * Checks how a SessionMapping hands out pseudonyms for IPv4 and IPv6 addresses, CIDR blocks,
 * domains and e-mail addresses, and how registrable_domain splits a host name. Each test starts
 * from a fresh mapping and relies on the order of its calls. Pseudonyms are numbered in the order
 * originals first appear, and later calls with a known network, prefix or domain reuse what was
 * given. Several tests drive a pool to its end and expect std::nullopt from then on.
 */
#include "pseudonyms.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "detectors/patterns/registrable_domain.h"

namespace tavel {
namespace {

// Builds 10.x.y.host so that each network number from 0 to 65535 names a distinct /24; network
// 515, for example, gives 10.2.3.host.
std::string ipv4_address(int network, int host) {
  return "10." + std::to_string(network / 256) + '.' + std::to_string(network % 256) + '.' +
         std::to_string(host);
}

TEST(Ipv4Pseudonyms, FollowTheDocumentationNetworksInOrder) {
  SessionMapping mapping;
  EXPECT_EQ(ipv4_substitute(mapping, "10.1.2.3"), "192.0.2.10");
  EXPECT_EQ(ipv4_substitute(mapping, "10.1.2.4"), "192.0.2.11");
  EXPECT_EQ(ipv4_substitute(mapping, "10.9.9.9"), "198.51.100.10");
  EXPECT_EQ(cidr_substitute(mapping, "10.1.2.0/24"), "192.0.2.0/24");
  EXPECT_EQ(cidr_substitute(mapping, "10.1.0.0/16"), "203.0.113.0/16");
  EXPECT_EQ(ipv4_substitute(mapping, "10.7.7.7"), "198.18.0.10");
}

// Leading zeros, missing octets, octets over 255, a leading blank and a prefix length on a plain
// address are all refused, as is a CIDR with no prefix length or a malformed one.
TEST(Ipv4Pseudonyms, RefuseWhatIsNoStrictAddress) {
  SessionMapping mapping;
  for (const char* value : {"10.01.2.3", "10.1.2", "256.1.1.1", " 10.1.2.3", "1.2.3.4/8"})
    EXPECT_EQ(ipv4_substitute(mapping, value), std::nullopt) << value;
  for (const char* value : {"10.1.2.0", "10.1.2/24", "::g/64", "10.1.2.0-24"})
    EXPECT_EQ(cidr_substitute(mapping, value), std::nullopt) << value;
}

// Hosts in one network run from .10 to .254, 245 in all, so host 1 maps to .10 and host 245 to
// .254; the 246th distinct host spills into the next network.
TEST(Ipv4Pseudonyms, AFullNetworkMovesToTheNextOne) {
  SessionMapping mapping;
  for (int host = 1; host <= 245; ++host)
    EXPECT_EQ(ipv4_substitute(mapping, "10.1.2." + std::to_string(host)),
              "192.0.2." + std::to_string(host + 9));
  EXPECT_EQ(ipv4_substitute(mapping, "10.1.2.246"), "198.51.100.10");
  EXPECT_EQ(ipv4_substitute(mapping, "10.1.2.247"), "198.51.100.11");
}

// Three single /24 networks plus the 512 /24s from 198.18 through 198.19 make 515 pseudonym
// networks, the last being 198.19.255. The 516th real network then gets nothing, whether as a host
// or as a CIDR.
TEST(Ipv4Pseudonyms, The516thNetworkGetsNone) {
  SessionMapping mapping;
  std::set<std::string> given;
  for (int network = 0; network < 515; ++network) {
    auto substitute = ipv4_substitute(mapping, ipv4_address(network, 1));
    ASSERT_TRUE(substitute.has_value());
    given.insert(*substitute);
  }
  EXPECT_EQ(given.size(), 515u);
  EXPECT_TRUE(given.count("198.19.255.10"));
  EXPECT_EQ(ipv4_substitute(mapping, ipv4_address(515, 1)), std::nullopt);
  EXPECT_EQ(ipv4_substitute(mapping, ipv4_address(515, 2)), std::nullopt);
  EXPECT_EQ(cidr_substitute(mapping, ipv4_address(515, 0) + "/24"), std::nullopt);
  // Networks already held keep serving.
  EXPECT_EQ(ipv4_substitute(mapping, ipv4_address(0, 2)), "192.0.2.11");
}

// Addresses share a pseudonym prefix when their first 64 bits match, and hosts count from 1 under
// each prefix; an address with a zone index is refused.
TEST(Ipv6Pseudonyms, ShareOnePrefixPerReal64) {
  SessionMapping mapping;
  EXPECT_EQ(ipv6_substitute(mapping, "2a01:e0a:1:2::5"), "2001:db8:1::1");
  EXPECT_EQ(ipv6_substitute(mapping, "fe80::1"), "2001:db8:2::1");
  EXPECT_EQ(ipv6_substitute(mapping, "2a01:e0a:1:2:aaaa::9"), "2001:db8:1::2");
  EXPECT_EQ(cidr_substitute(mapping, "2a01:e0a:1:2::/64"), "2001:db8:1::/64");
  EXPECT_EQ(ipv6_substitute(mapping, "2a01:e0a:1:2::5%eth0"), std::nullopt);
}

// Writing the host counter of prefix 1 directly skips to its end: the next host is 0xFFFF and the
// one after has no number left.
TEST(Ipv6Pseudonyms, HostsUnderOnePrefixEndAt65535) {
  SessionMapping mapping;
  ASSERT_TRUE(ipv6_substitute(mapping, "2a01::1").has_value());
  mapping.ipv6_hosts[1] = 0xFFFE;
  EXPECT_EQ(ipv6_substitute(mapping, "2a01::2"), "2001:db8:1::ffff");
  EXPECT_EQ(ipv6_substitute(mapping, "2a01::3"), std::nullopt);
}

// Here i >> 16 is always 0, so the prefixes differ only in their third word. Ids 1 to 65535 are
// handed out in order. After that a new prefix gets none by any route, while a known prefix still
// returns its id.
TEST(Ipv6Pseudonyms, PrefixIdsEndAt65535) {
  SessionMapping mapping;
  for (std::uint32_t i = 1; i <= 0xFFFF; ++i) {
    const Ipv6Prefix prefix = {0x2a01, static_cast<std::uint16_t>(i >> 16),
                               static_cast<std::uint16_t>(i), 0};
    ASSERT_EQ(ipv6_prefix_pseudonym(mapping, prefix), i);
  }
  EXPECT_EQ(ipv6_prefix_pseudonym(mapping, {0x2a02, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(ipv6_substitute(mapping, "2a02::1"), std::nullopt);
  EXPECT_EQ(cidr_substitute(mapping, "2a02::/48"), std::nullopt);
  EXPECT_EQ(ipv6_prefix_pseudonym(mapping, {0x2a01, 0, 1, 0}), 1);
}

// Leading labels keep their case. A known two-label suffix such as co.uk or gouv.fr pulls a third
// label into the registrable part, and other names keep their last two labels. An empty label
// counts as a label, so a..b splits after a.
TEST(RegistrableDomain, SplitsOffTheLeadingLabels) {
  struct Case {
    const char* name;
    const char* leading;  // nullptr: none
    const char* registrable;
  };
  const Case cases[] = {
      {"a.B.shop.co.uk", "a.B", "shop.co.uk"},
      {"shop.CO.UK", nullptr, "shop.CO.UK"},
      {"mail.example.com", "mail", "example.com"},
      {"example.com", nullptr, "example.com"},
      {"intranet", nullptr, "intranet"},
      {"co.uk", nullptr, "co.uk"},
      {"y.gouv.fr", nullptr, "y.gouv.fr"},
      {"w.x.y.gouv.fr", "w.x", "y.gouv.fr"},
      {"a..b", "a", ".b"},
      {".b", nullptr, ".b"},
  };
  for (const Case& c : cases) {
    const DomainSplit split = registrable_domain(c.name);
    EXPECT_EQ(split.registrable, c.registrable) << c.name;
    if (c.leading == nullptr) {
      EXPECT_FALSE(split.leading_labels.has_value()) << c.name;
    } else {
      EXPECT_EQ(split.leading_labels, c.leading) << c.name;
    }
  }
}

// Only a sample of the suffixes is checked by name; the count checks the rest.
TEST(RegistrableDomain, EmbedsThe127MultiLabelSuffixes) {
  const auto& suffixes = multi_label_suffixes();
  EXPECT_EQ(suffixes.size(), 127u);
  for (const char* suffix :
       {"co.uk", "plc.uk", "id.au", "govt.nz", "lg.jp", "gouv.fr", "tm.fr", "in.th", "edu.co"})
    EXPECT_TRUE(suffixes.contains(suffix)) << suffix;
}

// The registrable part is keyed without case, so Example.COM reuses domain1, while the leading
// labels are copied as written. Setting base_domain changes the suffix of later pseudonyms only,
// so other.org becomes domain4 under corp.test.
TEST(DomainPseudonyms, ShareOnePseudonymPerRegistrableDomain) {
  SessionMapping mapping;
  EXPECT_EQ(domain_pseudonym(mapping, "mail.example.com"), "mail.domain1.example");
  EXPECT_EQ(domain_pseudonym(mapping, "WWW.Example.COM"), "WWW.domain1.example");
  EXPECT_EQ(domain_pseudonym(mapping, "a.b.shop.co.uk"), "a.b.domain2.example");
  EXPECT_EQ(domain_pseudonym(mapping, "shop.co.uk"), "domain2.example");
  EXPECT_EQ(domain_pseudonym(mapping, "intranet"), "domain3.example");
  mapping.base_domain = "corp.test";
  EXPECT_EQ(domain_pseudonym(mapping, "other.org"), "domain4.corp.test");
}

// Local parts are numbered in order of first sight whatever their domain, and the domain goes
// through the domain pseudonyms, so both addresses share domain1.
TEST(EmailPseudonyms, NumberTheLocalPartAndShareTheDomain) {
  SessionMapping mapping;
  EXPECT_EQ(email_substitute(mapping, "jean.dupont@mail.example.com"),
            "user1@mail.domain1.example");
  EXPECT_EQ(email_substitute(mapping, "marie@example.com"), "user2@domain1.example");
  EXPECT_EQ(email_substitute(mapping, "no-at-sign.example.com"), std::nullopt);
}

}  // namespace
}  // namespace tavel
