// The embedded lists of the pattern detector: their shape, and the lookups built on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "detectors/patterns/ident.h"
#include "detectors/patterns/name_list.h"
#include "detectors/patterns/psl.h"

namespace tavel {
namespace embedded {
extern const std::string_view tld_list;
extern const std::string_view file_extension_list;
extern const std::string_view generic_account_list;
}  // namespace embedded

namespace {

using Names = std::vector<std::string_view>;

void expect_lower_case_and_unique(const Names& names) {
  for (const std::string_view name : names) {
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        << name;
  }
  EXPECT_EQ(make_name_set(names).size(), names.size());
}

TEST(PatternTables, TopLevelDomainList) {
  EXPECT_EQ(std::count(embedded::tld_list.begin(), embedded::tld_list.end(), '\n'), 60);
  EXPECT_TRUE(embedded::tld_list.ends_with('\n'));
  const Names names = list_words(embedded::tld_list);
  EXPECT_EQ(names.size(), 276u);
  expect_lower_case_and_unique(names);
  EXPECT_EQ(load_tld_set(embedded::tld_list).size(), 276u);
  EXPECT_EQ(names.front(), "ac");
  EXPECT_EQ(names.back(), "home");
}

TEST(PatternTables, OtherLists) {
  const Names extensions = list_words(embedded::file_extension_list);
  EXPECT_EQ(extensions.size(), 95u);
  expect_lower_case_and_unique(extensions);
  const Names accounts = list_lines(embedded::generic_account_list);
  EXPECT_EQ(accounts.size(), 17u);
  expect_lower_case_and_unique(accounts);
  EXPECT_NE(std::find(accounts.begin(), accounts.end(), "all users"), accounts.end());
}

TEST(PatternTables, ListFormats) {
  const std::string list = "ab cd # ef gh\n\u00a0ij\tkl\u3000mn\n# op\n\n  qr";
  EXPECT_EQ(list_words(list), (Names{"ab", "cd", "ij", "kl", "mn", "qr"}));
  EXPECT_EQ(list_lines(list), (Names{"ab cd", "ij\tkl\u3000mn", "qr"}));
  EXPECT_EQ(list_words(""), Names{});
}

// The screened set refuses early only what the plain lookup refuses: every listed name in three
// casings, near misses one byte longer or shorter, and names with bytes no entry has.
TEST(PatternTables, ScreenedSetAnswersAsThePlainLookup) {
  const std::string beyond_the_stack(70, 'q');  // longer than the lookup's stack buffer
  const Names names = {"com",           "fr",          "xn--p1ai",      "Upper", "a.b",
                       "\u00e9t\u00e9", "longestname", beyond_the_stack};
  const NameSet plain = make_name_set(names);
  const ScreenedNameSet screened(make_name_set(names));
  std::vector<std::string> queries = {"",
                                      "COM",
                                      "cOm",
                                      "upper",
                                      "UPPER",
                                      "a.B",
                                      "\u00c9t\u00e9",
                                      "\u00e9T\u00e9",
                                      "xn--P1AI",
                                      "longestnamex",
                                      "LONGESTNAME",
                                      "c0m",
                                      "fr\xff",
                                      "f",
                                      "123",
                                      "com."};
  queries.emplace_back(1, '\0');
  for (const std::string_view name : names) {
    queries.emplace_back(name);
    queries.push_back(std::string(name) + "s");
    queries.emplace_back(name.substr(1));
  }
  for (const std::string& query : queries) {
    EXPECT_EQ(screened.contains_ascii_lower(query), contains_ascii_lower(plain, query)) << query;
  }
  EXPECT_TRUE(screened.contains_ascii_lower("XN--p1ai"));
  EXPECT_TRUE(screened.contains_ascii_lower(std::string(70, 'Q')));
  EXPECT_FALSE(screened.contains_ascii_lower("Upper"));  // names compare lower-cased
}

TEST(PatternTables, KnownTopLevelDomains) {
  const struct {
    std::string_view label;
    bool known;
  } cases[] = {
      {"com", true},
      {"COM", true},
      {"Fr", true},
      {"cc", true},
      {"example", true},
      {"localhost", true},
      {"local", true},
      {"intranet", true},
      {"cloud", true},
      {"rs", false},
      {"py", false},
      {"sh", false},
      {"md", false},
      {"so", false},
      {"pm", false},
      {"zip", false},
      {"mov", false},
      {"service", false},
      {"", false},
      {"c\u00f6m", false},
      {"\u212A"
       "e",
       false},  // the Kelvin sign is not ASCII, so it is not lower-cased
  };
  for (const auto& c : cases) EXPECT_EQ(is_known_tld(c.label), c.known) << c.label;
}

TEST(PatternTables, FileExtensionsAndGenericAccounts) {
  for (const std::string_view ext : {"cc", "CC", "rs", "properties", "7z", "o"}) {
    EXPECT_TRUE(is_file_extension(ext)) << ext;
  }
  for (const std::string_view ext : {"com", "", "c++"}) EXPECT_FALSE(is_file_extension(ext)) << ext;
  for (const std::string_view name : {"root", "ROOT", "ec2-user", "All Users", "Administrator"}) {
    EXPECT_TRUE(is_generic_account(name)) << name;
  }
  for (const std::string_view name : {"", "alice", "all  users", "allusers", "r\u00f6ot"}) {
    EXPECT_FALSE(is_generic_account(name)) << name;
  }
}

}  // namespace
}  // namespace tavel
