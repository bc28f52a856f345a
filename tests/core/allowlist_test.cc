/*
 * Tests the allow-list through two paths, the free function is_allowed and an AllowlistMatcher
 * built once per list, and expects both to give the same answer for each case. The cases cover the
 * range rules that allow_documentation_ranges turns on for IPv4, CIDR, IPv6, MAC, phone and UUID
 * kinds, the exact values of default_allowlist, host and email matching through suffixes and
 * domains, and how letter case is folded. A final randomized test compares the matcher with
 * is_allowed on values built to stress its shortcut that skips lower-casing.
 */
#include "allowlist.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tavel/config.h"
#include "tavel/ip_address.h"

namespace tavel {
namespace {

struct Case {
  EntityKind kind;
  std::string_view value;
  bool allowed;
};

// Each case through is_allowed and through one matcher kept over the whole table.
void expect_cases(const Allowlist& allowlist, const std::vector<Case>& cases) {
  // One matcher serves the whole table, so any state it keeps between calls is exercised by the
  // cases in sequence.
  AllowlistMatcher matcher(allowlist);
  for (const Case& c : cases) {
    EXPECT_EQ(is_allowed(allowlist, c.value, c.kind), c.allowed)
        << entity_kind_label(c.kind) << " " << c.value;
    EXPECT_EQ(matcher.allows(c.value, c.kind), c.allowed)
        << entity_kind_label(c.kind) << " " << c.value;
  }
}

// Takes the list by value and returns the changed copy, so the caller's list keeps its flag.
Allowlist without_ranges(Allowlist allowlist) {
  allowlist.allow_documentation_ranges = false;
  return allowlist;
}

// An allow-list with no entries: only the range rules can answer true.
TEST(IsAllowed, Ipv4DocumentationAndSpecialRanges) {
  expect_cases(Allowlist{}, {
                                {KindTag::kIpv4, "127.0.0.2", true},
                                {KindTag::kIpv4, "127.255.255.255", true},
                                {KindTag::kIpv4, "192.0.2.1", true},
                                {KindTag::kIpv4, "198.51.100.7", true},
                                {KindTag::kIpv4, "203.0.113.255", true},
                                {KindTag::kIpv4, "198.18.0.1", true},
                                {KindTag::kIpv4, "198.19.255.255", true},
                                {KindTag::kIpv4, "0.0.0.0", true},
                                {KindTag::kIpv4, "255.255.255.255", true},
                                {KindTag::kIpv4, "255.255.255.0", true},
                                {KindTag::kIpv4, "255.255.0.0", true},
                                {KindTag::kIpv4, "255.0.0.0", true},
                                {KindTag::kIpv4, "255.255.255.254", true},
                                {KindTag::kCidr, "192.0.2.0/16", true},
                                {KindTag::kCidr, "198.51.100.0/whatever", true},
                                {KindTag::kIpv4, "128.0.0.1", false},
                                {KindTag::kIpv4, "192.0.3.1", false},
                                {KindTag::kIpv4, "198.20.0.1", false},
                                {KindTag::kIpv4, "198.17.255.255", false},
                                {KindTag::kIpv4, "255.0.255.0", false},
                                {KindTag::kIpv4, "254.0.0.0", false},
                                {KindTag::kIpv4, "255.255.0.255", false},
                                {KindTag::kIpv4, "10.1.2.3", false},
                                {KindTag::kIpv4, "192.168.1.1", false},
                                {KindTag::kIpv4, "172.16.0.1", false},
                                {KindTag::kIpv4, "192.0.2.01", false},
                                {KindTag::kIpv4, "127.1", false},
                                {KindTag::kIpv4, " 192.0.2.1", false},
                                {KindTag::kIpv4, "192.0.2.1 ", false},
                                {KindTag::kIpv4, "0000192.0.2.1000/24", false},
                                {KindTag::kCidr, "2001:db8::/32", false},
                                {KindTag::kCidr, "::1/128", false},
                            });
}

TEST(IsAllowed, Ipv6DocumentationRange) {
  // Accepted: 2001:db8 addresses in either case and in zero-padded form, the 2001:db8::/32 prefix
  // under the IPv6 kind, and :: and ::1 in short or full form. Refused: ::2, link-local and
  // neighbouring prefixes, IPv4-mapped, bracketed or zoned forms, a doubled "::", and a v6 value
  // under the IPv4 kind.
  expect_cases(Allowlist{}, {
                                {KindTag::kIpv6, "2001:db8::1", true},
                                {KindTag::kIpv6, "2001:DB8::1", true},
                                {KindTag::kIpv6, "2001:0db8:ffff:0:0:0:0:1", true},
                                {KindTag::kIpv6, "2001:db8::/32", true},
                                {KindTag::kIpv6, "::", true},
                                {KindTag::kIpv6, "::1", true},
                                {KindTag::kIpv6, "0:0:0:0:0:0:0:1", true},
                                {KindTag::kIpv6, "::2", false},
                                {KindTag::kIpv6, "fe80::1", false},
                                {KindTag::kIpv6, "2001:db9::1", false},
                                {KindTag::kIpv6, "2002:db8::1", false},
                                {KindTag::kIpv6, "::ffff:192.0.2.1", false},
                                {KindTag::kIpv6, "[2001:db8::1]", false},
                                {KindTag::kIpv6, "2001:db8::1%eth0", false},
                                {KindTag::kIpv6, "2001:db8::1::2", false},
                                {KindTag::kIpv4, "2001:db8::1", false},
                            });
}

TEST(IsAllowed, MacPhoneAndUuidSubstituteRanges) {
  // A MAC passes on the prefix 00:00:5E:00:53 in either case with one separator kind throughout,
  // even without a sixth byte, but not on a cut prefix or mixed separators. Phone values are
  // judged on their digits, with +33 or 33 in place of the leading 0 but not 0033, and the short
  // values fail. A UUID needs its text up to and including the fourth hyphen. Password, hostname
  // and high-entropy kinds take no range rule here, whatever the value.
  expect_cases(Allowlist{},
               {
                   {KindTag::kMac, "00:00:5E:00:53:0A", true},
                   {KindTag::kMac, "00-00-5e-00-53-ff", true},
                   {KindTag::kMac, "00:00:5e:00:53", true},
                   {KindTag::kMac, "00:00:5e:00:54:0a", false},
                   {KindTag::kMac, "00:00:5e:00:5", false},
                   {KindTag::kMac, "00:00:5e-00-53-01", false},
                   {KindTag::kPhone, "+33 6 39 98 12 34", true},
                   {KindTag::kPhone, "06.39.98.12.34", true},
                   {KindTag::kPhone, "33639981234", true},
                   {KindTag::kPhone, "01 99 00 00 01", true},
                   {KindTag::kPhone, "+33 7 00 97 12 34", true},
                   {KindTag::kPhone, "07 00 97 10 00 0", true},
                   {KindTag::kPhone, "05 36 49 12 34", true},
                   {KindTag::kPhone, "06 12 34 56 78", false},
                   {KindTag::kPhone, "0033 6 39 98 12 34", false},
                   {KindTag::kPhone, "+33 1 99 00", false},
                   {KindTag::kPhone, "0639 9", false},
                   {KindTag::kUuid, "00000000-0000-4000-8000-000000000001", true},
                   {KindTag::kUuid, "00000000-0000-4000-8000-00000000000A", true},
                   {KindTag::kUuid, "00000000-0000-4000-8000-", true},
                   {KindTag::kUuid, "00000000-0000-4000-8000", false},
                   {KindTag::kUuid, "00000000-0000-0000-0000-000000000000", false},
                   {KindTag::kPassword, "192.0.2.1", false},
                   {KindTag::kHostname, "192.0.2.1", false},
                   {KindTag::kHighEntropy, "00000000-0000-4000-8000-000000000001", false},
               });
}

TEST(IsAllowed, RangesNeedTheFlag) {
  const Allowlist flag_off = without_ranges(Allowlist{});
  // With the flag off and no entries, values inside each range kind's blocks shown above are
  // refused.
  expect_cases(flag_off, {
                             {KindTag::kIpv4, "127.0.0.2", false},
                             {KindTag::kCidr, "192.0.2.0/24", false},
                             {KindTag::kIpv6, "2001:db8::1", false},
                             {KindTag::kMac, "00:00:5e:00:53:01", false},
                             {KindTag::kPhone, "06 39 98 00 01", false},
                             {KindTag::kUuid, "00000000-0000-4000-8000-000000000001", false},
                         });
}

// The defaults' exact values hold whatever the flag says.
TEST(IsAllowed, DefaultExactValuesIgnoreTheFlag) {
  expect_cases(without_ranges(default_allowlist()),
               {
                   {KindTag::kIpv4, "127.0.0.1", true},
                   {KindTag::kIpv4, "127.0.0.2", false},
                   {KindTag::kIpv6, "::1", true},
                   {KindTag::kIpv6, "::", true},
                   {KindTag::kMac, "FF:FF:FF:FF:FF:FF", true},
                   {KindTag::kUuid, "00000000-0000-0000-0000-000000000000", true},
                   {KindTag::kUuid, "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", true},
                   {KindTag::kPassword, "localhost", true},
               });
}

TEST(IsAllowed, HostsThroughSuffixesAndDomains) {
  Allowlist allowlist = default_allowlist();
  allowlist.domains = {"github.com"};
  expect_cases(without_ranges(allowlist), {
                                              {KindTag::kDomain, "example.com", true},
                                              {KindTag::kDomain, "Foo.Example.COM", true},
                                              {KindTag::kHostname, "build.test", true},
                                              {KindTag::kHostname, "db.localhost", true},
                                              {KindTag::kDomain, "notexample.com", false},
                                              {KindTag::kDomain, "example.com.evil.net", false},
                                              {KindTag::kHostname, "test", false},
                                              {KindTag::kHostname, "example", false},
                                              {KindTag::kEmail, "alice@example.com", true},
                                              {KindTag::kEmail, "Alice@Mail.Example.ORG", true},
                                              {KindTag::kEmail, "a@b@sub.example.net", true},
                                              {KindTag::kEmail, "alice@notexample.com", false},
                                              {KindTag::kEmail, "example.com@corp.fr", false},
                                              {KindTag::kEmail, "localhost", true},
                                              {KindTag::kDomain, "github.com", true},
                                              {KindTag::kDomain, "api.GitHub.com", true},
                                              {KindTag::kDomain, "notgithub.com", false},
                                              {KindTag::kDomain, "github.com.evil.net", false},
                                              {KindTag::kEmail, "dev@users.github.com", true},
                                              {KindTag::kPerson, "example.com", true},
                                              {KindTag::kPerson, "www.example.org", false},
                                          });
}

TEST(IsAllowed, EntriesAreComparedInLowerCase) {
  Allowlist allowlist;
  allowlist.allow_documentation_ranges = false;
  allowlist.exact = {"s3cret", "Upper", "école", "10.1.2.3"};
  allowlist.domain_suffixes = {".Corp"};
  allowlist.domains = {"Intra.net"};
  // Values are lower-cased, non-ASCII letters included, and compared with entries as written, so
  // entries holding capitals, in exact, domain_suffixes or domains, match nothing here; "s3cret"
  // matches under any kind, secret kinds included.
  expect_cases(allowlist, {
                              {KindTag::kPassword, "S3CRET", true},
                              {EntityKind::secret("AWS"), "s3Cret", true},
                              {KindTag::kIpv4, "10.1.2.3", true},
                              {KindTag::kPerson, "ÉCOLE", true},
                              {KindTag::kPerson, "Upper", false},
                              {KindTag::kPerson, "upper", false},
                              {KindTag::kHostname, "a.corp", false},
                              {KindTag::kDomain, "intra.net", false},
                          });
}

TEST(IsDocumentationIpv6, Groups) {
  // Groups are the eight 16-bit words in order and an empty list reads as ::; outside 2001:db8,
  // only :: and ::1 pass among these cases.
  EXPECT_TRUE(is_documentation_ipv6({0x2001, 0x0db8, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(is_documentation_ipv6({0x2001, 0x0db8, 0xffff, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(is_documentation_ipv6({}));
  EXPECT_TRUE(is_documentation_ipv6({0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(is_documentation_ipv6({0, 0, 0, 0, 0, 0, 0, 2}));
  EXPECT_FALSE(is_documentation_ipv6({0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_FALSE(is_documentation_ipv6({0, 0, 0, 0, 0, 0, 0, 0x100}));
  EXPECT_FALSE(is_documentation_ipv6({0x2001, 0x0db9, 0, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(is_documentation_ipv6({0xfe80, 0, 0, 0, 0, 0, 0, 1}));
}

// The matcher skips the lower-casing when an ASCII value has a length no exact entry has. Values
// whose lower case is longer or shorter ("İ" grows, the Kelvin sign shrinks to "k"), entries of
// those lengths and every kind, against is_allowed.
TEST(AllowlistMatcher, AnswersAsIsAllowedOnRandomValues) {
  // Pieces mix ASCII letters, letters whose lower case changes length, address, phone, host and
  // MAC fragments, a byte that is not valid UTF-8 and a space, so random joins of up to four reach
  // every rule.
  const std::vector<std::string_view> pieces = {
      "a",      "B",       "k",         "K",        "\u212A",
      "\u0130", "i\u0307", "\u00C9",    "\u00E9",   "@",
      ".",      "/",       "-",         ":",        "0",
      "1",      "2",       "192.0.2.7", "10.1.2.3", "06",
      "+33",    "com",     "EXAMPLE",   "github",   "00:00:5e:00:53:01",
      "\xff",   " "};
  Allowlist allowlist = default_allowlist();
  // Entries at the lengths the grown and shrunk lower cases reach, an empty one included, so the
  // shortcut must not skip a value whose lower case would match.
  for (std::string_view entry : {"k", "kk", "i\u0307", "\u00E9t\u00E9", "@k", "", "x.k"}) {
    allowlist.exact.insert(std::string(entry));
  }
  std::mt19937 rng(20261214);
  auto pick = [&](std::size_t size) {
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(rng);
  };
  // The defaults with and without ranges and an empty list, so the shortcut is tried with and
  // without exact entries.
  for (const Allowlist& list : {allowlist, without_ranges(allowlist), Allowlist{}}) {
    AllowlistMatcher matcher(list);
    for (int trial = 0; trial < 20000; ++trial) {
      std::string value;
      for (std::size_t n = pick(5); n > 0; --n) value += pieces[pick(pieces.size())];
      // One kind in twenty is a secret kind; the others are drawn from every tag below kKindCount.
      const EntityKind kind = pick(20) == 0 ? EntityKind::secret("K")
                                            : EntityKind(static_cast<KindTag>(pick(kKindCount)));
      // ASSERT stops at the first disagreement and reports its kind and value.
      ASSERT_EQ(matcher.allows(value, kind), is_allowed(list, value, kind))
          << entity_kind_label(kind) << " " << value;
    }
  }
}

}  // namespace
}  // namespace tavel
