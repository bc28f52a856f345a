/*
 * Chooses the substitute a newly seen value gets. make_substitute sends each kind to a network or
 * e-mail pseudonym, to a counter-driven MAC, UUID, path-user or phone form built here, or to a
 * numbered placeholder. Each form built here takes its number from next_counter under a label of
 * its own. When a count passes what a form can spell without repeating, the value gets a
 * placeholder numbered with that same count instead.
 */
#include "substitute.h"

#include <array>
#include <charconv>
#include <iterator>
#include <optional>

#include "pseudonyms.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// 256 documentation addresses, then the 65,536 of 02:00:5E:53:xx:xx.
constexpr std::uint64_t kMacDocumentationPool = 256;
// So the counts 1 to 65,792 each get an address of their own.
constexpr std::uint64_t kMacPool = kMacDocumentationPool + 65536;

// A range serves the suffixes 1 to 10,000; the ranges of a sort are used in turn.
constexpr std::uint64_t kPhoneRangeSize = 10000;
constexpr std::size_t kMobileRangeCount = 2;
// Seven ranges less the two mobile ones, so kPhoneRanges[2] to [6] are the five landline ranges.
constexpr std::size_t kLandlineRangeCount = kPhoneRanges.size() - kMobileRangeCount;

// Built in one buffer: a run can make thousands.
std::string placeholder_text(const EntityKind& kind, std::string_view label, std::uint64_t n) {
  std::string out;
  // 32 bytes cover "<REDACTED_", the '_', the at most 20 digits of a 64-bit count and the closing
  // '>'.
  out.reserve(32 + label.size());
  // With label PERSON and n = 3 the last branch gives <PERSON_3>; a high-entropy token drops its
  // label for TOKEN.
  if (kind.is_secret() || kind.tag == KindTag::kPassword) {
    out.append("<REDACTED_").append(label) += '_';
  } else if (kind.tag == KindTag::kHighEntropy) {
    out.append("<REDACTED_TOKEN_");
  } else {
    out.append("<").append(label) += '_';
  }
  char digits[20];
  out.append(digits, std::to_chars(digits, std::end(digits), n).ptr);
  out += '>';
  return out;
}

std::string placeholder_text(const EntityKind& kind, std::uint64_t n) {
  return placeholder_text(kind, entity_kind_label(kind), n);
}

void append_hex_byte(std::uint64_t byte, std::string& out) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // Only the low eight bits are written: 0x1A5 gives "A5".
  out += kDigits[(byte >> 4) & 0xF];
  out += kDigits[byte & 0xF];
}

bool is_phone_separator(char c) { return c == ' ' || c == '-' || c == '.'; }

// "06" in the value once its separators are dropped, or a +33 6 prefix with or without a blank.
bool is_mobile_number(std::string_view value) {
  char previous = 0;
  for (char c : value) {
    if (is_phone_separator(c)) continue;
    // Separators are skipped before the pair test, so "0 6-12" matches just as "06" would.
    if (previous == '0' && c == '6') return true;
    previous = c;
  }
  return value.find("+336") != std::string_view::npos ||
         value.find("+33 6") != std::string_view::npos;
}

// The range, then the suffix with at least four digits.
std::string national_number(std::string_view range, std::uint64_t suffix) {
  std::string number(range);
  const std::string digits = std::to_string(suffix);
  if (digits.size() < 4) number.append(4 - digits.size(), '0');
  return number + digits;
}

std::optional<char> phone_separator(std::string_view value) {
  // The first separator in this order wins, not the first in the text: "06.12 34" uses ' '.
  for (char separator : {' ', '.', '-'})
    if (value.find(separator) != std::string_view::npos) return separator;
  return std::nullopt;
}

std::string in_pairs(std::string_view number, char separator) {
  std::string out;
  // An odd digit count leaves one digit alone at the end; "0639980042" with '.' gives
  // "06.39.98.00.42".
  for (std::size_t i = 0; i < number.size(); i += 2) {
    if (i != 0) out += separator;
    out += number.substr(i, 2);
  }
  return out;
}

}  // namespace

std::vector<std::size_t> phone_ranges_drawn(std::uint64_t first, std::uint64_t last) {
  std::vector<std::size_t> ranges;
  if (first == 0 || last < first) return ranges;
  const std::uint64_t last_block =
      std::min<std::uint64_t>((last - 1) / kPhoneRangeSize, kLandlineRangeCount - 1);
  for (std::uint64_t block = (first - 1) / kPhoneRangeSize; block <= last_block; ++block) {
    if (block < kMobileRangeCount) ranges.push_back(static_cast<std::size_t>(block));
    ranges.push_back(kMobileRangeCount + static_cast<std::size_t>(block));
  }
  return ranges;
}

std::string make_placeholder(SessionMapping& mapping, const EntityKind& kind) {
  const std::string label = entity_kind_label(kind);
  return placeholder_text(kind, label, next_counter(mapping, label));
}

std::string mac_substitute(SessionMapping& mapping) {
  const std::uint64_t n = next_counter(mapping, "MAC");
  // Past the pool the arithmetic would repeat a substitute another address holds.
  if (n > kMacPool) return placeholder_text(KindTag::kMac, n);
  std::string out;
  if (n <= kMacDocumentationPool) {
    out = "00:00:5E:00:53:";
    // n = 1 gives 00:00:5E:00:53:00, and n = 256 ends in FF.
    append_hex_byte(n - 1, out);
    return out;
  }
  // n = 257 gives m = 0, so 02:00:5E:53:00:00; n = 65,792 ends in FF:FF.
  const std::uint64_t m = n - kMacDocumentationPool - 1;
  out = "02:00:5E:53:";
  append_hex_byte(m / 256, out);
  out += ':';
  append_hex_byte(m % 256, out);
  return out;
}

std::string uuid_substitute(SessionMapping& mapping) {
  char digits[16];
  const char* end =
      std::to_chars(digits, digits + sizeof(digits), next_counter(mapping, "UUID"), 16).ptr;
  const std::size_t length = static_cast<std::size_t>(end - digits);
  std::string out = "00000000-0000-4000-8000-";
  // Lower-case hexadecimal padded to twelve digits: n = 26 gives
  // 00000000-0000-4000-8000-00000000001a.
  if (length < 12) out.append(12 - length, '0');
  return out.append(digits, length);
}

std::string path_user_substitute(SessionMapping& mapping) {
  return "user" + std::to_string(next_counter(mapping, "PATH_USER"));
}

std::string phone_substitute(SessionMapping& mapping, std::string_view value) {
  // One PHONE count serves mobile and landline numbers alike, and it advances before the sort of
  // number is known.
  const std::uint64_t n = next_counter(mapping, "PHONE");
  const bool mobile = is_mobile_number(value);
  const std::size_t range_count = mobile ? kMobileRangeCount : kLandlineRangeCount;
  // Within range_count × 10,000 counts every (range, suffix) pair is new; past it they repeat.
  if (n > range_count * kPhoneRangeSize) return placeholder_text(KindTag::kPhone, n);
  // For a landline value with n = 12,345: range 2 + 1 = 3 ("026191") and suffix 2,345 give
  // "0261912345". A value written with '+' gets "+33261912345", and one written with blanks gets
  // "02 61 91 23 45".
  const std::size_t range = (mobile ? 0 : kMobileRangeCount) + (n - 1) / kPhoneRangeSize;
  const std::string number = national_number(kPhoneRanges[range], (n - 1) % kPhoneRangeSize + 1);
  if (trim_unicode_white_space(value).starts_with('+')) return "+33" + number.substr(1);
  if (const std::optional<char> separator = phone_separator(value))
    return in_pairs(number, *separator);
  return number;
}

std::string make_substitute(SessionMapping& mapping, const EntityKind& kind,
                            std::string_view value) {
  // When a pseudonym function leaves this empty, the value gets a placeholder of its kind after
  // the switch.
  std::optional<std::string> pseudonym;
  switch (kind.tag) {
    case KindTag::kIpv4:
      pseudonym = ipv4_substitute(mapping, value);
      break;
    case KindTag::kIpv6:
      pseudonym = ipv6_substitute(mapping, value);
      break;
    case KindTag::kCidr:
      pseudonym = cidr_substitute(mapping, value);
      break;
    case KindTag::kDomain:
      return domain_pseudonym(mapping, value);
    case KindTag::kEmail:
      pseudonym = email_substitute(mapping, value);
      break;
    case KindTag::kMac:
      return mac_substitute(mapping);
    case KindTag::kUuid:
      return uuid_substitute(mapping);
    case KindTag::kPathUser:
      return path_user_substitute(mapping);
    case KindTag::kPhone:
      return phone_substitute(mapping, value);
    case KindTag::kUrl:
    case KindTag::kConnectionString:
      return std::string(value);
    default:
      return make_placeholder(mapping, kind);
  }
  return pseudonym ? std::move(*pseudonym) : make_placeholder(mapping, kind);
}

}  // namespace tavel
