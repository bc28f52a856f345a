// Why each scanner is exact, in short: a jump never passes a position where a match could start,
// because every match starts with what the jump looks for; a scanner that decides matches walks
// the pattern's own structure, where each repetition is greedy over a class that excludes what
// follows it, so the pattern has one way to match at a given start and the walk takes it. The
// case-insensitive patterns fold 'k' with U+212A and 's' with U+017F, in words and in classes
// alike (text_scan.h). Tests compare every scanner with the plain pattern search, and with the
// rules loaded without scanners.
#include "detectors/secret_scanners.h"

#include <algorithm>
#include <array>
#include <utility>

#include "detectors/text_scan.h"
#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool byte_is(std::string_view text, std::size_t at, std::string_view choices) {
  if (at >= text.size()) return false;
  for (const char c : choices) {
    if (text[at] == c) return true;
  }
  return false;
}

std::size_t skip_optional(std::string_view text, std::size_t at, std::string_view choices) {
  return byte_is(text, at, choices) ? at + 1 : at;
}

// The byte pairs that the literals opening matches are found through, one class per index. A
// literal's pair at its probe offset must belong to the class it names.
enum Anchor : std::size_t {
  kAnchorAwsKeyId,  // A followed by the second byte of an AWS key id prefix
  kAnchorAw,        // aw, any case
  kAnchorGh,        // gh, gl
  kAnchorUnderP,    // _p
  kAnchorKDash,     // k-, k_
  kAnchorXo,        // xo
  kAnchorKs,        // ks
  kAnchorZa,        // za, any case
  kAnchorQuoteP,    // "p
  kAnchorMUnder,    // m_
  kAnchorGDot,      // G.
  kAnchorFUnder,    // f_
  kAnchorSk,        // SK
  kAnchorYj,        // yJ
  kAnchorDashB,     // -B
  kAnchorCount
};

const PairSieve& anchor_sieve() {
  static const PairSieve sieve(std::array<PairClass, kAnchorCount>{{
      {"A", "3KGIRNS"},
      {"aA", "wW"},
      {"g", "hl"},
      {"_", "p"},
      {"k", "-_"},
      {"x", "o"},
      {"k", "s"},
      {"zZ", "aA"},
      {"\"", "p"},
      {"m", "_"},
      {"G", "."},
      {"f", "_"},
      {"S", "K"},
      {"y", "J"},
      {"-", "B"},
  }});
  return sieve;
}

template <typename Accept>
std::size_t first_anchored(const ScannedText& scanned, Anchor anchor, std::size_t from,
                           Accept&& accept) {
  return scanned.anchors().first_accepted(anchor, from, accept);
}

// Whether a text holds, at a position, what every match starting there opens with.
using OpeningTest = bool (*)(std::string_view text, std::size_t start);

// Every match starts with `literal`, whose bytes at `probe` and `probe` + 1 form a pair of
// `anchor`; `folded`: in any ASCII case (`literal` in lower case). `opens`, if any, tells more
// exactly whether a match can start there, so that the pattern is not searched from where none
// can.
struct LiteralOpening {
  std::string_view literal;
  std::size_t probe;
  Anchor anchor;
  bool folded = false;
  OpeningTest opens = nullptr;

  std::size_t next_start(const ScannedText& scanned, std::size_t from) const {
    const std::string_view text = scanned.text();
    return first_anchored(scanned, anchor, from + probe, [&](std::size_t at) {
      const std::size_t start = at - probe;
      const bool found =
          folded ? folded_equal(text, start, literal) : holds_at(text, start, literal);
      return found && (opens == nullptr || opens(text, start)) ? start : kNone;
    });
  }
};

// A rule whose matches the pattern finds from the next start of their opening literal.
class LiteralStart final : public RuleScanner {
 public:
  constexpr LiteralStart(AcceleratedRule rule, LiteralOpening opening)
      : RuleScanner(rule), opening_(opening) {}
  std::size_t next_start(const ScannedText& scanned, std::size_t from) const override {
    return opening_.next_start(scanned, from);
  }

 private:
  LiteralOpening opening_;
};

// Whether the `count` bytes from `at` are all in the text and all `member`s.
template <typename Member>
bool holds_run(std::string_view text, std::size_t at, std::size_t count, Member&& member) {
  if (at > text.size() || text.size() - at < count) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(at + count), member);
}

// Every match of the AWS key id's pattern is 20 upper-case letters and digits opening with one of
// its prefixes.
bool aws_key_id_at(std::string_view text, std::size_t start) {
  constexpr std::string_view kPrefixes[] = {"AKIA", "AGPA", "AIDA", "AROA",
                                            "AIPA", "ANPA", "ANVA", "ASIA"};
  if (!holds_at(text, start, "A3T") &&
      std::none_of(std::begin(kPrefixes), std::end(kPrefixes),
                   [&](std::string_view prefix) { return holds_at(text, start, prefix); })) {
    return false;
  }
  return holds_run(text, start + 3, 17,
                   [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The 32 hexadecimal digits after a Twilio key's "SK".
bool twilio_key_at(std::string_view text, std::size_t start) {
  return holds_run(text, start + 2, 32, [](char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
  });
}

// A GitHub token's opening and its shortest run.
bool github_token_at(std::string_view text, std::size_t start) {
  constexpr TokenClass kAlphanumeric{"", false};
  return byte_is(text, start + 2, "pousr") && byte_is(text, start + 3, "_") &&
         kAlphanumeric.run(text, start + 4, 36).chars == 36;
}

// Jumps to where the AWS secret key's name stands.
class AwsSecretKeyName final : public RuleScanner {
 public:
  constexpr AwsSecretKeyName()
      : RuleScanner(
            {R"re((?i)aws[_\-\.]?(?:secret[_\-\.]?)?access[_\-\.]?key[^\n]{0,20}?["'']([A-Za-z0-9/+=]{40})["''])re",
             1}) {}
  std::size_t next_start(const ScannedText& scanned, std::size_t from) const override {
    return first_anchored(scanned, kAnchorAw, from, [&](std::size_t at) {
      return key_name_at(scanned.text(), at) ? at : kNone;
    });
  }

 private:
  static bool key_name_at(std::string_view text, std::size_t at) {
    constexpr std::string_view kSeparators = "_-.";
    at = match_folded_word(text, at, "aws");
    if (at == kNone) return false;
    at = skip_optional(text, at, kSeparators);
    if (const std::size_t secret = match_folded_word(text, at, "secret"); secret != kNone) {
      at = skip_optional(text, secret, kSeparators);
    }
    at = match_folded_word(text, at, "access");
    if (at == kNone) return false;
    return match_folded_word(text, skip_optional(text, at, kSeparators), "key") != kNone;
  }
};

class StripeKey final : public RuleScanner {
 public:
  constexpr StripeKey() : RuleScanner({"(?:sk|rk)_(?:live|test)_[A-Za-z0-9]{20,99}"}) {}
  std::size_t next_start(const ScannedText& scanned, std::size_t from) const override {
    const std::string_view text = scanned.text();
    return first_anchored(scanned, kAnchorKDash, from + 1, [&](std::size_t at) {
      return text[at + 1] == '_' && byte_is(text, at - 1, "sr") ? at - 1 : kNone;
    });
  }
  bool decides() const override { return true; }
  bool match_at(std::string_view text, std::size_t start, ScannedMatch& match) const override {
    if (!byte_is(text, start, "sr") || !holds_at(text, start + 1, "k_")) return false;
    if (!holds_at(text, start + 3, "live_") && !holds_at(text, start + 3, "test_")) return false;
    const ClassRun key = kAlphanumeric.run(text, start + 8, 99);
    if (key.chars < 20) return false;
    match.whole = match.reported = {start, key.end};
    return true;
  }

 private:
  static constexpr TokenClass kAlphanumeric{"", false};
};

class JsonWebToken final : public RuleScanner {
 public:
  constexpr JsonWebToken()
      : RuleScanner({R"re(eyJ[A-Za-z0-9_\-]{8,}\.eyJ[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]{8,})re"}) {}
  std::size_t next_start(const ScannedText& scanned, std::size_t from) const override {
    return kOpening.next_start(scanned, from);
  }
  bool decides() const override { return true; }
  // The first part's run holds no '.', so a token that starts inside it ends its first part where
  // this one does and fails as this one does: the search resumes past it, which keeps long runs
  // full of "eyJ" linear.
  bool match_at(std::string_view text, std::size_t start, ScannedMatch& match) const override {
    std::size_t at = start;
    for (const std::string_view opening : {"eyJ", "eyJ", ""}) {
      if (at > start) {
        if (!byte_is(text, at, ".")) return false;
        ++at;
      }
      if (!holds_at(text, at, opening)) return false;
      const ClassRun part = kTokenPart.run(text, at + opening.size());
      if (at == start) match.resume = part.end - 2;  // "eyJ" at or after it pokes out of the run
      if (part.chars < 8) return false;
      at = part.end;
    }
    match.whole = match.reported = {start, at};
    return true;
  }

 private:
  static constexpr TokenClass kTokenPart{"_-", false};
  static constexpr LiteralOpening kOpening{"eyJ", 1, kAnchorYj};
};

class AzureAccountKey final : public RuleScanner {
 public:
  constexpr AzureAccountKey() : RuleScanner({"(?i)AccountKey=([A-Za-z0-9+/=]{60,100})", 1}) {}
  // From each '=': the key name ends there, written with an ASCII 'k' or a Kelvin sign.
  std::size_t next_start(const ScannedText& scanned, std::size_t from) const override {
    const std::string_view text = scanned.text();
    for (std::size_t equals = find_separator_after(text, from, '=', '=', "y"); equals != kNone;
         equals = find_separator_after(text, equals + 1, '=', '=', "y")) {
      for (const std::size_t length : {kName.size() + 2, kName.size()}) {
        if (equals < from + length) continue;
        if (match_folded_word(text, equals - length, kName) == equals) return equals - length;
      }
    }
    return kNone;
  }
  bool decides() const override { return true; }
  bool match_at(std::string_view text, std::size_t start, ScannedMatch& match) const override {
    const std::size_t name_end = match_folded_word(text, start, kName);
    if (name_end == kNone || !byte_is(text, name_end, "=")) return false;
    const ClassRun key = kKey.run(text, name_end + 1, 100);
    if (key.chars < 60) return false;
    match.whole = {start, key.end};
    match.reported = {name_end + 1, key.end};
    return true;
  }

 private:
  static constexpr std::string_view kName = "accountkey";
  static constexpr TokenClass kKey{"+/=", true};
};

// The credential of an authorization header of one scheme, the declared group 1:
// (?i)authorization\s*:\s*<scheme>\s+([A-Za-z0-9<punctuation>]{<min_chars>,}).
class AuthorizationHeader final : public RuleScanner {
 public:
  constexpr AuthorizationHeader(AcceleratedRule rule, std::string_view scheme,
                                std::string_view punctuation, std::size_t min_chars)
      : RuleScanner(rule), scheme_(scheme), credential_(punctuation, true), min_chars_(min_chars) {}
  std::size_t next_start(const ScannedText& scanned, std::size_t from) const override {
    return kName.next_start(scanned, from);
  }
  bool decides() const override { return true; }
  bool match_at(std::string_view text, std::size_t start, ScannedMatch& match) const override {
    if (!folded_equal(text, start, "authorization")) return false;
    std::size_t at = skip_white_space(text, start + 13);
    if (!byte_is(text, at, ":")) return false;
    at = match_folded_word(text, skip_white_space(text, at + 1), scheme_);
    if (at == kNone) return false;
    const std::size_t value = skip_white_space(text, at);
    if (value == at) return false;
    const ClassRun credential = credential_.run(text, value);
    if (credential.chars < min_chars_) return false;
    match.whole = {start, credential.end};
    match.reported = {value, credential.end};
    return true;
  }

 private:
  static constexpr LiteralOpening kName{"authorization", 7, kAnchorZa, true};
  std::string_view scheme_;
  TokenClass credential_;
  std::size_t min_chars_;
};

// Whether a Unicode word boundary stands at `at`, as the dialect checks a leading \b.
bool at_word_boundary(std::string_view text, std::size_t at) {
  const bool before = at > 0 && is_regex_word_char(decode_utf8_before(text, at, nullptr));
  const bool after = at < text.size() && is_regex_word_char(decode_utf8(text, at, nullptr));
  return before != after;
}

// A key name at a word boundary, or ending an identifier after an underscore (BILLING_API_KEY):
// \b(?:[a-z0-9_.\-]*_)?<name>. The identifier's characters end where the name does, since a quote,
// white space or the separator follows it; so a match from a start holds the one name that ends
// that run, and needs the start at a word boundary and the name right there or after a '_'.
class ApiKeyAssignment final : public RuleScanner {
 public:
  constexpr ApiKeyAssignment()
      : RuleScanner(
            {R"re((?i)\b(?:[a-z0-9_.\-]*_)?(?:api[_\-]?key|apikey|access[_\-]?token|auth[_\-]?token|secret[_\-]?key|client[_\-]?secret)\b["'']?\s*(?::=|[:=])\s*["'']?([A-Za-z0-9_\-\.+/=]{16,120})["'']?)re",
             1}) {}
  // From each ':' or '=': the key name ends before the white space, and then the quote of a
  // quoted name, that precede it. Key names hold no ':' or '=', so the first such byte of a match
  // is its separator. A name at a word boundary starts its match; one after a '_' lets the match
  // start at the first word boundary of the identifier before it.
  std::size_t next_start(const ScannedText& scanned, std::size_t from) const override {
    const std::string_view text = scanned.text();
    for (std::size_t separator = find_separator_after(text, from, ':', '=', "ynt");
         separator != kNone;
         separator = find_separator_after(text, separator + 1, ':', '=', "ynt")) {
      std::size_t name_end = white_space_start_before(text, separator);
      if (name_end > 0 && byte_is(text, name_end - 1, kQuotes)) --name_end;
      if (name_end < from + kShortestName || !plausible_name_end(text, name_end)) continue;
      const std::size_t name = name_start(text, from, name_end);
      if (name == kNone) continue;
      if (at_word_boundary(text, name)) return name;
      if (name > from && text[name - 1] == '_') {
        const std::size_t start =
            first_word_boundary(text, identifier_start(text, from, name - 1), name - 1);
        if (start != kNone) return start;
      }
    }
    return kNone;
  }
  bool decides() const override { return true; }
  bool match_at(std::string_view text, std::size_t start, ScannedMatch& match) const override {
    if (!at_word_boundary(text, start)) return false;
    std::size_t name = start;
    std::size_t name_end = key_name_end(text, start);
    if (name_end == kNone || kIdentifier.char_length(text, name_end) != 0) {
      name_end = kIdentifier.run(text, start).end;
      name = name_start(text, start + 1, name_end);
      if (name == kNone || text[name - 1] != '_') return false;
    }
    // Any later start up to the name's end finds this name and this separator again.
    match.resume = name_end;
    const std::size_t separator = skip_white_space(text, skip_optional(text, name_end, kQuotes));
    if (!byte_is(text, separator, ":=")) return false;
    // ":=" is one separator; only when no value follows it does the ':' stand alone.
    return (holds_at(text, separator, ":=") && value_after(text, start, separator + 2, match)) ||
           value_after(text, start, separator + 1, match);
  }

 private:
  static constexpr std::string_view kQuotes = "\"'";
  static constexpr std::size_t kShortestName = 6;  // apikey
  static constexpr std::size_t kLongestName = 16;  // access_token with ſ, ſ and the Kelvin sign
  static constexpr TokenClass kValue{"_-.+/=", true};
  // What an identifier before a name is made of: (?i)[a-z0-9_.\-].
  static constexpr TokenClass kIdentifier{"_.-", true};

  // The match from `start` whose separator ends at `at`, if a value follows it.
  static bool value_after(std::string_view text, std::size_t start, std::size_t at,
                          ScannedMatch& match) {
    at = skip_optional(text, skip_white_space(text, at), kQuotes);
    const ClassRun value = kValue.run(text, at, 120);
    if (value.chars < 16) return false;
    match.whole = {start, skip_optional(text, value.end, kQuotes)};
    match.reported = {at, value.end};
    return true;
  }

  // Every key name opens with 'a', 'c' or 's' (of which U+017F is the first byte 0xC5).
  static bool may_open_name(char first) {
    const char lower = static_cast<char>(first | 0x20);
    return lower == 'a' || lower == 'c' || lower == 's' || first == '\xC5';
  }

  // Every key name ends with "key", "token" or "secret".
  static bool plausible_name_end(std::string_view text, std::size_t end) {
    return byte_is(text, end - 2, "eE") && byte_is(text, end - 1, "yYnNtT");
  }

  // The start, at or after `from`, of the key name that ends at `end`, or npos. No name ends
  // another, so at most one fits.
  static std::size_t name_start(std::string_view text, std::size_t from, std::size_t end) {
    if (end < from + kShortestName) return kNone;
    for (std::size_t at = end - std::min(end - from, kLongestName); at + kShortestName <= end;
         ++at) {
      if (may_open_name(text[at]) && key_name_end(text, at) == end) return at;
    }
    return kNone;
  }

  // The end of the key name at `at`, or npos. The alternatives start differently, except
  // "apikey", which the first one covers.
  static std::size_t key_name_end(std::string_view text, std::size_t at) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNames = {{
        {"api", "key"},
        {"access", "token"},
        {"auth", "token"},
        {"secret", "key"},
        {"client", "secret"},
    }};
    for (const auto& [head, tail] : kNames) {
      const std::size_t head_end = match_folded_word(text, at, head);
      if (head_end != kNone)
        return match_folded_word(text, skip_optional(text, head_end, "_-"), tail);
    }
    return kNone;
  }

  // The start of the identifier characters that end at `end`, not before `from`.
  static std::size_t identifier_start(std::string_view text, std::size_t from, std::size_t end) {
    while (end > from) {
      if (kIdentifier.contains(static_cast<unsigned char>(text[end - 1]))) {
        --end;
      } else if (end >= from + kLongS.size() && holds_at(text, end - kLongS.size(), kLongS)) {
        end -= kLongS.size();
      } else if (end >= from + kKelvinSign.size() &&
                 holds_at(text, end - kKelvinSign.size(), kKelvinSign)) {
        end -= kKelvinSign.size();
      } else {
        break;
      }
    }
    return end;
  }

  // The first word boundary in [from, to] walking the identifier's characters, or npos.
  static std::size_t first_word_boundary(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t at = from; at <= to; at += kIdentifier.char_length(text, at)) {
      if (at_word_boundary(text, at)) return at;
    }
    return kNone;
  }
};

// Each scanner with the rule it accelerates, pattern as the rule file spells it and group.
constexpr LiteralStart kAwsAccessKeyId{
    {"(?:A3T[A-Z0-9]|AKIA|AGPA|AIDA|AROA|AIPA|ANPA|ANVA|ASIA)[A-Z0-9]{16}"},
    {"A", 0, kAnchorAwsKeyId, false, aws_key_id_at}};
constexpr AwsSecretKeyName kAwsSecretAccessKey;
constexpr LiteralStart kGithubToken{{"gh[pousr]_[A-Za-z0-9]{36,255}"},
                                    {"gh", 0, kAnchorGh, false, github_token_at}};
constexpr LiteralStart kGithubFineGrainedPat{{"github_pat_[A-Za-z0-9_]{60,255}"},
                                             {"github_pat_", 6, kAnchorUnderP}};
constexpr LiteralStart kGitlabPat{{R"re(glpat-[A-Za-z0-9_\-]{20,64})re"}, {"glpat-", 0, kAnchorGh}};
constexpr LiteralStart kOpenaiKey{
    {R"re(sk-(?:proj-|svcacct-|admin-)?[A-Za-z0-9_\-]{20,}T3BlbkFJ[A-Za-z0-9_\-]{20,})re"},
    {"sk-", 1, kAnchorKDash}};
constexpr LiteralStart kOpenaiProjectKey{{R"re(sk-proj-[A-Za-z0-9_\-]{74,})re"},
                                         {"sk-proj-", 1, kAnchorKDash}};
constexpr LiteralStart kAnthropicKey{{R"re(sk-ant-(?:api|admin)[0-9]{2}-[A-Za-z0-9_\-]{80,120})re"},
                                     {"sk-ant-", 1, kAnchorKDash}};
constexpr LiteralStart kSlackToken{{R"re(xox[abeprs]-[A-Za-z0-9\-]{10,250})re"},
                                   {"xox", 0, kAnchorXo}};
constexpr LiteralStart kSlackWebhook{
    {R"re(https://hooks\.slack\.com/services/T[A-Za-z0-9_]+/B[A-Za-z0-9_]+/[A-Za-z0-9_]{16,})re"},
    {"https://hooks.slack.com/services/T", 11, kAnchorKs}};
constexpr LiteralStart kGoogleApiKey{{R"re(AIza[A-Za-z0-9_\-]{35})re"}, {"AIza", 2, kAnchorZa}};
constexpr LiteralStart kGcpPrivateKeyId{{R"re("private_key_id"\s*:\s*"([a-f0-9]{40})")re", 1},
                                        {"\"private_key_id\"", 0, kAnchorQuoteP}};
constexpr StripeKey kStripeKey;
constexpr LiteralStart kNpmToken{{"npm_[A-Za-z0-9]{36}"}, {"npm_", 2, kAnchorMUnder}};
constexpr LiteralStart kSendgridKey{{R"re(SG\.[A-Za-z0-9_\-]{22}\.[A-Za-z0-9_\-]{43})re"},
                                    {"SG.", 1, kAnchorGDot}};
constexpr LiteralStart kHuggingfaceToken{{"hf_[A-Za-z0-9]{34}"}, {"hf_", 1, kAnchorFUnder}};
constexpr LiteralStart kTwilioApiKey{{"SK[0-9a-fA-F]{32}"},
                                     {"SK", 0, kAnchorSk, false, twilio_key_at}};
constexpr JsonWebToken kJwt;
constexpr LiteralStart kPrivateKeyPem{
    {"(?s)-----BEGIN (?:RSA |EC |DSA |OPENSSH |PGP |ENCRYPTED )?PRIVATE KEY(?: BLOCK)?-----.*?"
     "-----END (?:RSA |EC |DSA |OPENSSH |PGP |ENCRYPTED )?PRIVATE KEY(?: BLOCK)?-----"},
    {"-----BEGIN ", 4, kAnchorDashB}};
constexpr AzureAccountKey kAzureStorageAccountKey;
constexpr AuthorizationHeader kAuthorizationBearer{
    {R"re((?i)authorization\s*:\s*bearer\s+([A-Za-z0-9._\-=]{16,}))re", 1}, "bearer", "._-=", 16};
constexpr AuthorizationHeader kAuthorizationBasic{
    {R"re((?i)authorization\s*:\s*basic\s+([A-Za-z0-9+/=]{12,}))re", 1}, "basic", "+/=", 12};
constexpr ApiKeyAssignment kGenericApiKeyAssignment;

// A new scanner is declared above and listed here, once detectors_bench shows that its rule is
// worth one.
constexpr const RuleScanner* kScanners[] = {
    &kAwsAccessKeyId,
    &kAwsSecretAccessKey,
    &kGithubToken,
    &kGithubFineGrainedPat,
    &kGitlabPat,
    &kOpenaiKey,
    &kOpenaiProjectKey,
    &kAnthropicKey,
    &kSlackToken,
    &kSlackWebhook,
    &kGoogleApiKey,
    &kGcpPrivateKeyId,
    &kStripeKey,
    &kNpmToken,
    &kSendgridKey,
    &kHuggingfaceToken,
    &kTwilioApiKey,
    &kJwt,
    &kPrivateKeyPem,
    &kAzureStorageAccountKey,
    &kAuthorizationBearer,
    &kAuthorizationBasic,
    &kGenericApiKeyAssignment,
};

}  // namespace

const SievedText& ScannedText::anchors() const {
  if (!anchors_) anchors_.emplace(anchor_sieve(), text_);
  return *anchors_;
}

bool RuleScanner::match_at(std::string_view, std::size_t, ScannedMatch&) const { return false; }

RuleScanners rule_scanners() { return kScanners; }

const RuleScanner* find_rule_scanner(RuleScanners scanners, std::string_view pattern,
                                     std::size_t group) {
  for (const RuleScanner* scanner : scanners) {
    if (scanner->accelerates().pattern == pattern && scanner->accelerates().group == group) {
      return scanner;
    }
  }
  return nullptr;
}

}  // namespace tavel
