// The shapes kept at each piece, by the substitutes that hold it (see substitute.cc and
// pseudonyms.cc, which make them):
// - "<" and a capital: a placeholder, "<", its label's prefix, a number and ">". Without '<' or
//   '>' in any label, it runs to the first '>' and holds no other '<'.
// - 192.0.2., 198.51.100., 203.0.113., 198.18.x., 198.19.x.: an IPv4 pseudonym, one to three
//   digits more; or an IPv4 CIDR pseudonym, "0/" and a prefix copied from a value.
// - 2001:db8:: an IPv6 pseudonym, one to four hexadecimal digits, "::" and one to four more; or a
//   CIDR pseudonym, the same digits, "::/" and a copied prefix.
// - 00:00:5E:00:53: and 02:00:5E:53:: a MAC pseudonym of 17 characters.
// - 00000000-0000-4000-8000-: a UUID pseudonym of 36 characters.
// - user and digits: a home path's user, user1 to user18446744073709551615.
// - domain, digits, '.' and the base domain: a domain pseudonym, alone or after copied leading
//   labels and a '.'; an e-mail pseudonym is "user", digits and '@' before that.
// - a reserved phone range: the national number of ten or eleven digits, packed or in pairs
//   joined by ' ', '.' or '-', or in the +33 form.
// A tail copied from a value is kept for each length such tails have among the rendering's values.
//
// The sieve looks for a pair of bytes that is rare in ordinary text inside each piece, not always
// its first two: a log is full of "20" and of "01" to "07" (dates and times), of "us" (users).
#include "substitutes_in_text.h"

#include <algorithm>
#include <array>
#include <optional>

#include "detectors/pair_sieve.h"
#include "detectors/patterns/pattern_bytes.h"
#include "detectors/patterns/registrable_domain.h"
#include "detectors/text_scan.h"
#include "substitute.h"

namespace tavel {
namespace {

// The sieve's classes, one per piece, then one per phone range.
enum Piece : std::size_t {
  kPlaceholderPiece,  // "<" and a capital, at its start
  kNetworkPiece,      // "19" of 192.0.2. and 198.…, at its start
  kTestNetPiece,      // "13" of 203.0.113., 7 bytes in
  kIpv6Piece,         // "b8" of 2001:db8:, 6 bytes in
  kMacPiece,          // "5E", 6 bytes in
  kUuidPiece,         // "-4", 13 bytes in
  kPathUserPiece,     // "r" and a digit of user{n}, 3 bytes in
  kDomainPiece,       // "do" of domain{n}., at its start
  kFirstPhonePiece,   // a phone range's pair, see phone_pair_offset
};
static_assert(kFirstPhonePiece + kPhoneRanges.size() <= kMaxPairClasses);
constexpr std::size_t kTestNetOffset = 7;
constexpr std::size_t kIpv6Offset = 6;
constexpr std::size_t kMacOffset = 6;
constexpr std::size_t kUuidOffset = 13;
constexpr std::size_t kPathUserOffset = 3;

constexpr std::array<std::string_view, 3> kFixedNetworks = {"192.0.2.", "198.51.100.",
                                                            "203.0.113."};
// Followed by the third byte and a '.'.
constexpr std::array<std::string_view, 2> kBenchmarkNetworks = {"198.18.", "198.19."};
constexpr std::string_view kIpv6Stem = "2001:db8:";
constexpr std::string_view kMacDocumentationStem = "00:00:5E:00:53:";
constexpr std::string_view kMacLocalStem = "02:00:5E:53:";
constexpr std::size_t kMacLength = 17;
constexpr std::string_view kUuidStem = "00000000-0000-4000-8000-";
constexpr std::size_t kUuidLength = 36;
constexpr std::size_t kMostCounterDigits = 20;

// Where in a range the sieve looks for it: its second pair of digits, or its third where the
// second is "00", which dates and times are full of.
std::size_t phone_pair_offset(std::string_view range) { return range.substr(2, 2) == "00" ? 4 : 2; }

bool is_digit(char c) { return is_one_of<kDigitBytes>(c); }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// How many bytes from `at` on satisfy `accept`, at most `most`.
template <typename Accept>
std::size_t run_length(std::string_view text, std::size_t at, std::size_t most, Accept accept) {
  std::size_t length = 0;
  while (length < most && at + length < text.size() && accept(text[at + length])) ++length;
  return length;
}

void add_length(std::vector<std::size_t>& lengths, std::size_t length) {
  if (std::find(lengths.begin(), lengths.end(), length) == lengths.end()) lengths.push_back(length);
}

// The value of `length` hexadecimal (or decimal) digits at `at`.
std::uint64_t digits_value(std::string_view text, std::size_t at, std::size_t length,
                           unsigned base) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < length; ++k) {
    const char c = text[at + k];
    value = value * base + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return value;
}

// A pseudonymous IPv4 network written at `at` ("192.0.2.", "198.18.7.", …): a number for it and
// where its text ends.
struct Ipv4Network {
  std::uint64_t number;
  std::size_t end;
};

std::optional<Ipv4Network> ipv4_network_at(std::string_view text, std::size_t at) {
  // Told apart by their third byte: "192.", "198." and "203.".
  if (at + 3 >= text.size() || text[at + 3] != '.') return std::nullopt;
  switch (text[at + 2]) {
    case '2':
      if (holds_at(text, at, kFixedNetworks[0]))
        return Ipv4Network{0, at + kFixedNetworks[0].size()};
      return std::nullopt;
    case '3':
      if (holds_at(text, at, kFixedNetworks[2]))
        return Ipv4Network{2, at + kFixedNetworks[2].size()};
      return std::nullopt;
    case '8':
      break;
    default:
      return std::nullopt;
  }
  if (holds_at(text, at, kFixedNetworks[1])) return Ipv4Network{1, at + kFixedNetworks[1].size()};
  for (std::size_t i = 0; i < kBenchmarkNetworks.size(); ++i) {
    if (!holds_at(text, at, kBenchmarkNetworks[i])) continue;
    // The third byte, written without leading zeros.
    const std::size_t start = at + kBenchmarkNetworks[i].size();
    const std::size_t digits = run_length(text, start, 3, is_digit);
    if (digits == 0 || (digits > 1 && text[start] == '0') || !holds_at(text, start + digits, ".")) {
      return std::nullopt;
    }
    const std::uint64_t byte = digits_value(text, start, digits, 10);
    if (byte > 255) return std::nullopt;
    return Ipv4Network{kFixedNetworks.size() + 256 * i + byte, start + digits + 1};
  }
  return std::nullopt;
}

// Keys of the numbered pseudonyms: an IPv4 host in its network, an IPv6 host under its prefix id,
// and the networks written with a prefix of digits (a CIDR key is its network's base key plus the
// prefix's number).
std::uint64_t ipv4_key(std::uint64_t network, std::uint64_t host) {
  return std::uint64_t{1} << 48 | network << 8 | host;
}
std::uint64_t ipv6_key(std::uint64_t id, std::uint64_t host) {
  return std::uint64_t{2} << 48 | id << 16 | host;
}
std::uint64_t ipv4_cidr_base(std::uint64_t network) {
  return std::uint64_t{3} << 48 | network << 12;
}
std::uint64_t ipv6_cidr_base(std::uint64_t id) { return std::uint64_t{4} << 48 | id << 12; }

// A CIDR prefix of one to three digits as a number that keeps its count of digits ("08" is not
// "8"), below 4096.
std::optional<std::uint64_t> prefix_number(std::string_view text, std::size_t at,
                                           std::size_t length) {
  if (length == 0 || length > 3 || run_length(text, at, length, is_digit) != length) {
    return std::nullopt;
  }
  return std::uint64_t{length} << 10 | digits_value(text, at, length, 10);
}

// Where an IPv6 pseudonym's prefix id written at `at` ends, after its "::": one to four
// hexadecimal digits, the first not 0.
std::optional<std::size_t> ipv6_id_end(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] == '0') return std::nullopt;
  const std::size_t id = run_length(text, at, 5, is_lower_hex);
  if (id == 0 || id > 4 || !holds_at(text, at + id, "::")) return std::nullopt;
  return at + id + 2;
}

// The key of a substitute that is a numbered pseudonym, if it is one.
std::optional<std::uint64_t> numbered_key(std::string_view substitute) {
  if (const auto network = ipv4_network_at(substitute, 0)) {
    if (holds_at(substitute, network->end, "0/")) {
      const std::size_t tail = network->end + 2;
      const auto prefix = prefix_number(substitute, tail, substitute.size() - tail);
      if (!prefix) return std::nullopt;
      return ipv4_cidr_base(network->number) | *prefix;
    }
    const std::size_t host = substitute.size() - network->end;
    if (host < 2 || host > 3 || substitute[network->end] == '0' ||
        run_length(substitute, network->end, 3, is_digit) != host) {
      return std::nullopt;
    }
    return ipv4_key(network->number, digits_value(substitute, network->end, host, 10));
  }
  if (!holds_at(substitute, 0, kIpv6Stem)) return std::nullopt;
  const auto id_end = ipv6_id_end(substitute, kIpv6Stem.size());
  if (!id_end) return std::nullopt;
  const std::uint64_t id =
      digits_value(substitute, kIpv6Stem.size(), *id_end - 2 - kIpv6Stem.size(), 16);
  if (holds_at(substitute, *id_end, "/")) {
    const auto prefix = prefix_number(substitute, *id_end + 1, substitute.size() - *id_end - 1);
    if (!prefix) return std::nullopt;
    return ipv6_cidr_base(id) | *prefix;
  }
  const std::size_t host = substitute.size() - *id_end;
  if (host == 0 || host > 4 || substitute[*id_end] == '0' ||
      run_length(substitute, *id_end, 4, is_lower_hex) != host) {
    return std::nullopt;
  }
  return ipv6_key(id, digits_value(substitute, *id_end, host, 16));
}

// The length of a placeholder's text before its number.
std::size_t placeholder_prefix_length(const EntityKind& kind) {
  const std::size_t label = entity_kind_label(kind).size();
  if (kind.is_secret() || kind.tag == KindTag::kPassword) return label + 11;  // <REDACTED_…_
  if (kind.tag == KindTag::kHighEntropy) return 16;                           // <REDACTED_TOKEN_
  return label + 2;                                                           // <…_
}

// The reserved range a phone pseudonym is drawn from, if `substitute` starts like one: packed, in
// pairs or in the +33 form.
std::optional<std::size_t> phone_range_of(std::string_view substitute) {
  std::array<char, 6> lead{};
  std::size_t length = 0;
  std::size_t at = 0;
  if (substitute.starts_with("+33")) {
    lead[length++] = '0';
    at = 3;
  } else if (!substitute.starts_with('0')) {
    return std::nullopt;
  }
  for (; at < substitute.size() && length < lead.size(); ++at) {
    const char c = substitute[at];
    if (is_digit(c)) {
      lead[length++] = c;
    } else if (c != ' ' && c != '.' && c != '-') {
      return std::nullopt;
    }
  }
  const auto found =
      std::find(kPhoneRanges.begin(), kPhoneRanges.end(), std::string_view(lead.data(), length));
  if (found == kPhoneRanges.end()) return std::nullopt;
  return static_cast<std::size_t>(found - kPhoneRanges.begin());
}

}  // namespace

SubstitutesInText::SubstitutesInText(std::string_view text, std::span<const Candidate> candidates,
                                     const SessionMapping& mapping)
    : text_(text), candidates_(candidates), base_domain_(mapping.base_domain) {
  if (const auto phone = mapping.counters.find(std::string_view("PHONE"));
      phone != mapping.counters.end()) {
    phone_counter_ = phone->second;
  }
}

bool SubstitutesInText::holds(std::string_view substitute) {
  if (!pieces_) {
    note_candidates();
    phone_ranges_ = phone_ranges_drawn(phone_counter_ + 1, phone_counter_ + phone_values_);
    scan();
  }
  // Each phone value that fell back to a placeholder moved the phone counter one count further,
  // maybe into a range the pass left out: the text is read again with that range.
  if (phone_values_ != 0) {
    if (const auto range = phone_range_of(substitute);
        range &&
        std::find(phone_ranges_.begin(), phone_ranges_.end(), *range) == phone_ranges_.end()) {
      phone_ranges_.push_back(*range);
      scan();
    }
  }
  if (!pieces_->holds_no_number()) {
    if (const auto key = numbered_key(substitute)) return pieces_->holds_number(*key);
  }
  return pieces_->holds(substitute);
}

void SubstitutesInText::note_candidates() {
  std::vector<std::string_view> secret_names;
  for (const Candidate& candidate : candidates_) {
    const EntityKind& kind = candidate.kind;
    if (kind.tag == KindTag::kCidr) {
      const std::string_view value = candidate_value(text_, candidate);
      if (const std::size_t slash = value.find('/'); slash != std::string_view::npos) {
        add_length(cidr_prefix_lengths_, value.size() - slash - 1);
      }
    }
    phone_values_ += kind.tag == KindTag::kPhone;
    bool& seen = kinds_[static_cast<std::size_t>(kind.index())];
    if (kind.is_secret()) {
      const std::string_view name = kind.secret_name();
      if (std::find(secret_names.begin(), secret_names.end(), name) != secret_names.end()) {
        continue;
      }
      secret_names.push_back(name);
      angle_in_label_ = angle_in_label_ || name.find_first_of("<>") != std::string_view::npos;
    } else if (seen) {
      continue;
    }
    seen = true;
    longest_placeholder_ =
        std::max(longest_placeholder_, placeholder_prefix_length(kind) + kMostCounterDigits + 1);
  }
}

void SubstitutesInText::scan() {
  pieces_.emplace(text_);
  const bool ipv4 = has(KindTag::kIpv4) || has(KindTag::kCidr);
  const bool ipv6 = has(KindTag::kIpv6) || has(KindTag::kCidr);
  // Only the pieces the rendering's kinds may make; an empty class matches nothing.
  std::array<PairClass, kMaxPairClasses> classes{};
  classes[kPlaceholderPiece] = {"<", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
  if (ipv4) {
    classes[kNetworkPiece] = {"1", "9"};
    classes[kTestNetPiece] = {"1", "3"};
  }
  if (ipv6) classes[kIpv6Piece] = {"b", "8"};
  if (has(KindTag::kMac)) classes[kMacPiece] = {"5", "E"};
  if (has(KindTag::kUuid)) classes[kUuidPiece] = {"-", "4"};
  if (has(KindTag::kPathUser)) classes[kPathUserPiece] = {"r", "0123456789"};
  if (has(KindTag::kDomain) || has(KindTag::kEmail)) classes[kDomainPiece] = {"d", "o"};
  for (const std::size_t range : phone_ranges_) {
    const std::string_view pair =
        kPhoneRanges[range].substr(phone_pair_offset(kPhoneRanges[range]), 2);
    classes[kFirstPhonePiece + range] = {pair.substr(0, 1), pair.substr(1, 1)};
  }
  const PairSieve sieve(classes);

  // Calls `handle` with each place of the piece, moved back by `offset` to where its text starts.
  const SievedText places(sieve, text_);
  const auto visit = [&](std::size_t piece, std::size_t offset, auto handle) {
    places.first_accepted(piece, offset, [&](std::size_t place) {
      handle(place - offset);
      return std::string_view::npos;
    });
  };
  visit(kPlaceholderPiece, 0, [&](std::size_t at) { at_placeholder(at); });
  visit(kNetworkPiece, 0, [&](std::size_t at) { at_ipv4_network(at); });
  visit(kTestNetPiece, kTestNetOffset, [&](std::size_t at) { at_ipv4_network(at); });
  visit(kIpv6Piece, kIpv6Offset, [&](std::size_t at) { at_ipv6_prefix(at); });
  visit(kMacPiece, kMacOffset, [&](std::size_t at) { at_mac(at); });
  visit(kUuidPiece, kUuidOffset, [&](std::size_t at) { at_uuid(at); });
  visit(kPathUserPiece, kPathUserOffset, [&](std::size_t at) { at_path_user(at); });
  visit(kDomainPiece, 0, [&](std::size_t at) { at_domain(at); });
  for (const std::size_t range : phone_ranges_) {
    visit(kFirstPhonePiece + range, 0, [&](std::size_t at) { at_phone_range(at, range); });
  }
  pieces_->seal();
}

std::vector<std::size_t> SubstitutesInText::lead_lengths(KindTag tag) const {
  std::vector<std::size_t> lengths;
  for (const Candidate& candidate : candidates_) {
    if (candidate.kind.tag != tag) continue;
    std::string_view name = candidate_value(text_, candidate);
    if (tag == KindTag::kEmail) {
      const std::size_t at = name.find('@');
      if (at == std::string_view::npos) continue;
      name.remove_prefix(at + 1);
    }
    if (const auto lead = registrable_domain(name).leading_labels)
      add_length(lengths, lead->size());
  }
  return lengths;
}

const std::vector<std::size_t>& SubstitutesInText::domain_lead_lengths() {
  if (!leads_read_) {
    leads_read_ = true;
    domain_lead_lengths_ = lead_lengths(KindTag::kDomain);
    email_lead_lengths_ = lead_lengths(KindTag::kEmail);
  }
  return domain_lead_lengths_;
}

const std::vector<std::size_t>& SubstitutesInText::email_lead_lengths() {
  domain_lead_lengths();
  return email_lead_lengths_;
}

void SubstitutesInText::keep_prefixes(std::size_t start, std::size_t tail, std::uint64_t base) {
  for (const std::size_t length : cidr_prefix_lengths_) {
    if (const auto prefix = prefix_number(text_, tail, length)) {
      pieces_->keep_number(base | *prefix);
    } else {
      keep(start, tail + length);
    }
  }
}

void SubstitutesInText::at_placeholder(std::size_t at) {
  const std::size_t last = std::min(text_.size(), at + longest_placeholder_);
  for (std::size_t i = at + 1; i < last; ++i) {
    const char c = text_[i];
    if (c == '>') {
      if (is_digit(text_[i - 1])) keep(at, i + 1);
      if (!angle_in_label_) return;
    } else if (c == '<' && !angle_in_label_) {
      return;
    }
  }
}

void SubstitutesInText::at_ipv4_network(std::size_t start) {
  const auto network = ipv4_network_at(text_, start);
  if (!network) return;
  const std::size_t end = network->end;
  // Host bytes run from 10 to 254: two or three digits, the first not 0.
  if (has(KindTag::kIpv4) && end < text_.size() && text_[end] != '0') {
    const std::size_t host = run_length(text_, end, 3, is_digit);
    for (std::size_t length = 2; length <= host; ++length) {
      const std::uint64_t value = digits_value(text_, end, length, 10);
      if (value <= 254) pieces_->keep_number(ipv4_key(network->number, value));
    }
  }
  if (has(KindTag::kCidr) && holds_at(text_, end, "0/")) {
    keep_prefixes(start, end + 2, ipv4_cidr_base(network->number));
  }
}

void SubstitutesInText::at_ipv6_prefix(std::size_t start) {
  if (!holds_at(text_, start, kIpv6Stem)) return;
  const std::size_t prefix = start + kIpv6Stem.size();
  const auto rest = ipv6_id_end(text_, prefix);
  if (!rest) return;
  const std::uint64_t id = digits_value(text_, prefix, *rest - 2 - prefix, 16);
  // Host numbers are written without leading zeros, and are not 0.
  if (has(KindTag::kIpv6) && *rest < text_.size() && text_[*rest] != '0') {
    const std::size_t host = run_length(text_, *rest, 4, is_lower_hex);
    for (std::size_t length = 1; length <= host; ++length) {
      pieces_->keep_number(ipv6_key(id, digits_value(text_, *rest, length, 16)));
    }
  }
  if (has(KindTag::kCidr) && holds_at(text_, *rest, "/")) {
    keep_prefixes(start, *rest + 1, ipv6_cidr_base(id));
  }
}

void SubstitutesInText::at_mac(std::size_t start) {
  if (holds_at(text_, start, kMacDocumentationStem) || holds_at(text_, start, kMacLocalStem)) {
    keep(start, start + kMacLength);
  }
}

void SubstitutesInText::at_uuid(std::size_t start) {
  if (holds_at(text_, start, kUuidStem)) keep(start, start + kUuidLength);
}

void SubstitutesInText::at_path_user(std::size_t start) {
  if (!holds_at(text_, start, "user")) return;
  const std::size_t digits = run_length(text_, start + 4, kMostCounterDigits, is_digit);
  for (std::size_t length = 1; length <= digits; ++length) keep(start, start + 4 + length);
}

void SubstitutesInText::at_domain(std::size_t at) {
  if (!holds_at(text_, at, "domain")) return;
  const std::size_t digits = run_length(text_, at + 6, kMostCounterDigits, is_digit);
  if (digits == 0 || !holds_at(text_, at + 6 + digits, ".") ||
      !holds_at(text_, at + 7 + digits, base_domain_)) {
    return;
  }
  const std::size_t end = at + 7 + digits + base_domain_.size();
  const bool after_dot = at > 0 && text_[at - 1] == '.';
  if (has(KindTag::kDomain)) {
    keep(at, end);
    if (after_dot) {
      for (const std::size_t lead : domain_lead_lengths()) {
        if (lead + 1 <= at) keep(at - lead - 1, end);
      }
    }
  }
  if (!has(KindTag::kEmail)) return;
  // "user{n}@" right before the pseudonym, or before its leading labels and their '.'.
  const auto keep_email = [&](std::size_t domain_start) {
    if (domain_start == 0 || text_[domain_start - 1] != '@') return;
    const std::size_t at_sign = domain_start - 1;
    std::size_t digits_start = at_sign;
    while (digits_start > 0 && at_sign - digits_start < kMostCounterDigits &&
           is_digit(text_[digits_start - 1])) {
      --digits_start;
    }
    if (digits_start == at_sign || digits_start < 4) return;
    if (holds_at(text_, digits_start - 4, "user")) keep(digits_start - 4, end);
  };
  keep_email(at);
  if (after_dot) {
    for (const std::size_t lead : email_lead_lengths()) {
      if (lead + 1 <= at) keep_email(at - lead - 1);
    }
  }
}

void SubstitutesInText::at_phone_range(std::size_t at, std::size_t range) {
  const std::string_view packed = kPhoneRanges[range];
  const std::size_t offset = phone_pair_offset(packed);
  // Packed: the range, then four or five digits.
  if (at >= offset && holds_at(text_, at - offset, packed)) {
    keep(at - offset, at - offset + 10);
    keep(at - offset, at - offset + 11);
  }
  // +33 and the range without its 0.
  if (at >= offset + 2 && holds_at(text_, at - offset - 2, "+33") &&
      holds_at(text_, at - offset + 1, packed.substr(1))) {
    keep(at - offset - 2, at - offset + 10);
    keep(at - offset - 2, at - offset + 11);
  }
  // In pairs joined by a separator: three characters a pair.
  const std::size_t start = at - offset / 2 * 3;
  if (at < offset / 2 * 3 || start + 2 >= text_.size()) return;
  const std::string_view separator = text_.substr(start + 2, 1);
  if (separator != " " && separator != "." && separator != "-") return;
  for (std::size_t pair = 0; pair < packed.size() / 2; ++pair) {
    if (!holds_at(text_, start + 3 * pair, packed.substr(2 * pair, 2))) return;
    if (pair < 2 && !holds_at(text_, start + 3 * pair + 2, separator)) return;
  }
  keep(start, start + 14);
  keep(start, start + 16);
}

}  // namespace tavel
