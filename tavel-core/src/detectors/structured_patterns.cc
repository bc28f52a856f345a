// Three of the key patterns share a key prefix, so that db_password or spring.datasource.username
// match through their last word, a closing quote after the key word, so that quoted names
// ("password":, 'password' =>) are names too, and a separator between optional white space (line
// breaks included): ':=' and '=>' as one operator, whose second character is never the value,
// or a ':' or '='. No pattern requires a word boundary: a key word may end a longer word (OLDPWD=,
// superuser:). The value ends at the value suffix's end characters; the detector carries a quoted
// password or user name on to its closing quote.
//
// The next start of a key pattern: neither the prefix, nor a key name, nor a quote, nor
// white space holds ':' or '=', so the first such byte of a match is its separator. From each
// separator, the white space before it, then a quote, end where the key name ends (every name
// ends with a letter); each name that ends there, matched backwards, and the run of prefix
// characters before it give the earliest start of a match with this separator. A match starting
// earlier would hold this separator in its prefix or name, which it cannot.
#include "detectors/structured_patterns.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "detectors/text_scan.h"

namespace tavel {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The pieces of the patterns' text. The key prefix's class, the key names and the command-line
// options are listed once, below, for the patterns and for the search of their starts alike.
constexpr std::string_view kKeyClosing = R"(["']?\s*(?::=|=>|[:=])\s*)";
constexpr std::string_view kValueSuffix = R"(["']?([^\s;,&"'#\}]+)["']?)";
constexpr std::string_view kHostValueSuffix = R"(["']?([^\s;,&"'#\}/]+)["']?)";
constexpr std::string_view kCliOpening = "(?i)--";
constexpr std::string_view kCliValue = R"([= ]+["']?([^\s"';]+)["']?)";
constexpr std::string_view kJdbcPattern = R"((?i)jdbc:[a-z0-9]+:(//)?[^\s\n\r]+)";

bool is_quote(char c) { return c == '"' || c == '\''; }

// The key prefix's class: (?i)[a-z0-9_.\-], letters, digits and these.
constexpr std::string_view kPrefixPunctuation = "_.-";
constexpr TokenClass kPrefixClass{kPrefixPunctuation, true};

// A key name: `head`, then optionally one byte of `separators` and `tail` (user[_\-. ]?name).
struct KeyName {
  std::string_view head;
  std::string_view separators = {};
  std::string_view tail = {};
};

constexpr KeyName kPasswordNames[] = {{"password"},    {"passwd"},       {"passphrase"}, {"pwd"},
                                      {"requirepass"}, {"mot_de_passe"}, {"motdepasse"}, {"mdp"}};
constexpr KeyName kUsernameNames[] = {
    {"username"}, {"user", "_-. ", "name"}, {"user", "_-. ", "id"},
    {"userid"},   {"utilisateur"},          {"user"},
    {"uid"}};
constexpr KeyName kHostNames[] = {
    {"hostname"}, {"host"}, {"server"}, {"serveur"}, {"data", "_- ", "source"}};

constexpr std::string_view kCliOptions[] = {"requirepass", "password",   "passwd",
                                            "pwd",         "auth-token", "api-key"};

// "(?:name|…)", each name as the patterns spell it.
template <typename Name, typename Spell>
std::string alternatives(std::span<const Name> names, Spell&& spell) {
  std::string text = "(?:";
  for (const Name& name : names) {
    if (&name != names.data()) text += '|';
    spell(name, text);
  }
  return text + ")";
}

// Bytes as members of a bracket class.
void append_members(std::string_view bytes, std::string& text) {
  for (const char c : bytes) {
    if (c == '-') text += '\\';
    text += c;
  }
}

std::string key_pattern(std::span<const KeyName> names, std::string_view suffix) {
  std::string text = "(?i)[a-z0-9";
  append_members(kPrefixPunctuation, text);
  text += "]*";
  text += alternatives(names, [](const KeyName& name, std::string& words) {
    words += name.head;
    if (name.tail.empty()) return;
    words += '[';
    append_members(name.separators, words);
    words += "]?";
    words += name.tail;
  });
  return text + std::string(kKeyClosing) + std::string(suffix);
}

std::string cli_pattern() {
  const std::string options =
      alternatives(std::span<const std::string_view>(kCliOptions),
                   [](std::string_view option, std::string& text) { text += option; });
  return std::string(kCliOpening) + options + std::string(kCliValue);
}

// The earliest start of `name` matched backwards so that it ends at `end`, or npos.
std::size_t name_start(std::string_view text, std::size_t end, const KeyName& name) {
  if (name.tail.empty()) return match_folded_word_before(text, end, name.head);
  const std::size_t tail = match_folded_word_before(text, end, name.tail);
  if (tail == kNone) return kNone;
  std::size_t start = match_folded_word_before(text, tail, name.head);
  if (tail > 0 && name.separators.find(text[tail - 1]) != kNone) {
    start = std::min(start, match_folded_word_before(text, tail - 1, name.head));
  }
  return start;
}

// The start of the run of prefix characters that ends at `end`.
std::size_t prefix_run_start(std::string_view text, std::size_t end) {
  for (;;) {
    std::size_t length = 0;
    for (const std::size_t candidate : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      if (end >= candidate && kPrefixClass.char_length(text, end - candidate) == candidate) {
        length = candidate;
        break;
      }
    }
    if (length == 0) return end;
    end -= length;
  }
}

// How the names of a key pattern end: their last letters, and by last byte the names that can end
// with it (bit i: name i), a letter's byte being either ASCII case, or U+017F's or U+212A's last
// byte for 's' or 'k'. A name whose last letter does not end at a position cannot end there.
struct NameEnds {
  std::string letters;
  std::array<std::uint16_t, 256> names_by_last_byte{};
  // The bytes that can stand right before a separator of a match: a last letter, a closing quote,
  // the last byte of a white space character.
  std::array<bool, 256> before_separator{};
};

NameEnds name_ends_of(std::span<const KeyName> names) {
  NameEnds ends;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char last = (names[i].tail.empty() ? names[i].head : names[i].tail).back();
    if (ends.letters.find(last) == kNone) ends.letters += last;
    const auto bit = static_cast<std::uint16_t>(1u << i);
    ends.names_by_last_byte[static_cast<unsigned char>(last)] |= bit;
    ends.names_by_last_byte[static_cast<unsigned char>(last - 0x20)] |= bit;
    if (last == 's') ends.names_by_last_byte[0xBF] |= bit;
    if (last == 'k') ends.names_by_last_byte[0xAA] |= bit;
  }
  for (std::size_t byte = 0; byte < 256; ++byte) {
    ends.before_separator[byte] = byte < 0x21 || byte > 0x7F || is_quote(static_cast<char>(byte)) ||
                                  ends.letters.find(static_cast<char>(byte | 0x20)) != kNone;
  }
  return ends;
}

// The earliest start of a match of a key pattern whose key name ends at `name_end`, trying the
// names of `candidates` (bit i: name i), or npos.
std::size_t earliest_key_start(std::string_view text, std::size_t name_end,
                               std::span<const KeyName> names, unsigned candidates) {
  std::size_t earliest = kNone;
  for (; candidates != 0; candidates &= candidates - 1) {
    const KeyName& name = names[static_cast<std::size_t>(__builtin_ctz(candidates))];
    const std::size_t start = name_start(text, name_end, name);
    if (start != kNone) earliest = std::min(earliest, prefix_run_start(text, start));
  }
  return earliest;
}

// The names of the key patterns, in the order of StructuredStarts::Assignment::earliest.
constexpr std::array<std::span<const KeyName>, 3> kKeyNames = {kPasswordNames, kUsernameNames,
                                                               kHostNames};

std::size_t key_index(StructuredPattern pattern) {
  return pattern == kPasswordKey ? 0 : pattern == kUsernameKey ? 1 : 2;
}

// The pairs that open a command-line option ("--") and end a JDBC URL's "jdbc:" ("c:").
enum Opening : std::size_t { kOpeningDashes, kOpeningJdbc, kOpeningCount };

const PairSieve& opening_sieve() {
  static const PairSieve sieve(std::array<PairClass, kOpeningCount>{{{"-", "-"}, {"cC", ":"}}});
  return sieve;
}

}  // namespace

const std::array<std::string_view, kStructuredPatternCount> kStructuredPatternNames = {
    "password_key_regex", "cli_password_regex", "username_key_regex", "host_key_regex",
    "jdbc_regex"};

std::string structured_pattern_text(StructuredPattern pattern) {
  switch (pattern) {
    case kPasswordKey:
      return key_pattern(kPasswordNames, kValueSuffix);
    case kCliPassword:
      return cli_pattern();
    case kUsernameKey:
      return key_pattern(kUsernameNames, kValueSuffix);
    case kHostKey:
      return key_pattern(kHostNames, kHostValueSuffix);
    default:
      return std::string(kJdbcPattern);
  }
}

bool is_key_name(StructuredPattern pattern, std::string_view word) {
  const std::span<const KeyName> names = kKeyNames[key_index(pattern)];
  return std::any_of(names.begin(), names.end(), [&](const KeyName& name) {
    std::size_t end = match_folded_word(word, 0, name.head);
    if (end == kNone || name.tail.empty()) return end == word.size();
    if (end < word.size() && name.separators.find(word[end]) != kNone) ++end;
    return match_folded_word(word, end, name.tail) == word.size();
  });
}

std::size_t StructuredStarts::next(StructuredPattern pattern, std::size_t from) const {
  switch (pattern) {
    case kCliPassword:
      return openings().first_accepted(kOpeningDashes, from, [&](std::size_t at) {
        for (const std::string_view option : kCliOptions) {
          if (match_folded_word(text_, at + 2, option) != kNone) return at;
        }
        return kNone;
      });
    case kJdbc:
      return openings().first_accepted(kOpeningJdbc, from + 3, [&](std::size_t at) {
        return folded_equal(text_, at - 3, "jdbc:") ? at - 3 : kNone;
      });
    default:
      break;
  }
  const std::vector<Assignment>& found = assignments();
  const std::size_t key = key_index(pattern);
  auto it = std::lower_bound(
      found.begin(), found.end(), from,
      [](const Assignment& assignment, std::size_t at) { return assignment.separator < at; });
  for (; it != found.end(); ++it) {
    if (it->earliest[key] != kNone) return std::max(it->earliest[key], from);
  }
  return kNone;
}

const SievedText& StructuredStarts::openings() const {
  if (!openings_) openings_.emplace(opening_sieve(), text_);
  return *openings_;
}

// The separators of all three key patterns come from one search with all their last letters;
// each pattern then takes those its own letters let through, as its own search would.
const std::vector<StructuredStarts::Assignment>& StructuredStarts::assignments() const {
  if (assignments_) return *assignments_;
  static const std::array<NameEnds, 3> name_ends = {
      name_ends_of(kKeyNames[0]), name_ends_of(kKeyNames[1]), name_ends_of(kKeyNames[2])};
  static const std::string all_last_letters = [] {
    std::string all;
    for (const NameEnds& ends : name_ends) {
      for (const char c : ends.letters) {
        if (all.find(c) == kNone) all += c;
      }
    }
    return all;
  }();
  std::vector<Assignment>& found = assignments_.emplace();
  for (const std::size_t separator : find_all_separators_after(text_, ':', '=', all_last_letters)) {
    std::size_t name_end = white_space_start_before(text_, separator);
    if (name_end > 0 && is_quote(text_[name_end - 1])) --name_end;
    Assignment assignment{separator, {kNone, kNone, kNone}};
    bool any = false;
    for (std::size_t key = 0; key < kKeyNames.size(); ++key) {
      const NameEnds& ends = name_ends[key];
      if (!ends.before_separator[static_cast<unsigned char>(text_[separator - 1])]) continue;
      // Most separators follow no name's last letter.
      const unsigned candidates =
          name_end == 0 ? 0
                        : ends.names_by_last_byte[static_cast<unsigned char>(text_[name_end - 1])];
      if (candidates == 0) continue;
      assignment.earliest[key] = earliest_key_start(text_, name_end, kKeyNames[key], candidates);
      any = any || assignment.earliest[key] != kNone;
    }
    if (any) found.push_back(assignment);
  }
  return found;
}

}  // namespace tavel
