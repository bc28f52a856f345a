/*
 * Parses dotted IPv4 text into four bytes and colon-separated IPv6 text into eight 16-bit groups,
 * returning nullopt on any malformed input. parse_ipv6 splits the text at its single "::", reads
 * each side with parse_groups into a fixed-size GroupList, then puts the left groups at the start
 * and the right groups at the end, so the groups between them stay zero. A dotted IPv4 tail is
 * read by parse_ipv4 and packed into two groups.
 */
#include "tavel/ip_address.h"

namespace tavel {
namespace {

// Groups read from one side of a "::"; more than eight never make an address, so the reader stops
// there and the parse allocates nothing.
struct GroupList {
  Ipv6Groups values{};
  std::size_t size = 0;

  // Refuses a ninth group, so input with too many groups fails here instead of overflowing the
  // array.
  bool push(std::uint16_t value) {
    if (size == values.size()) return false;
    values[size++] = value;
    return true;
  }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads hexadecimal groups separated by single ':' (no "::" inside). A dotted IPv4 tail is allowed
// as the last piece when `allow_tail`; it adds two groups.
bool parse_groups(std::string_view text, bool allow_tail, GroupList& out) {
  // An empty side yields no groups, which is what lets "::1" or "1::" parse: one side of the gap
  // is empty.
  if (text.empty()) return true;
  std::size_t pos = 0;
  while (true) {
    const std::size_t colon = text.find(':', pos);
    const std::string_view piece =
        text.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    if (colon == std::string_view::npos && allow_tail &&
        piece.find('.') != std::string_view::npos) {
      const auto v4 = parse_ipv4(piece);
      if (!v4) return false;
      return out.push(static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1])) &&
             out.push(static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]));
    }
    // An empty piece comes from a leading, trailing or doubled single colon, and is refused.
    if (piece.empty() || piece.size() > 4) return false;
    unsigned value = 0;
    for (char c : piece) {
      const int h = hex_value(c);
      if (h < 0) return false;
      value = value * 16 + static_cast<unsigned>(h);
    }
    if (!out.push(static_cast<std::uint16_t>(value))) return false;
    if (colon == std::string_view::npos) return true;
    pos = colon + 1;
  }
}

}  // namespace

std::optional<Ipv4Bytes> parse_ipv4(std::string_view text) {
  Ipv4Bytes bytes{};
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t begin = pos;
    unsigned value = 0;
    // The three-digit cap stops "1234" after "123", and the following '4' then fails the dot check
    // or the end check.
    while (pos < text.size() && is_digit(text[pos]) && pos - begin < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    const std::size_t digits = pos - begin;
    if (digits == 0 || value > 255 || (digits > 1 && text[begin] == '0')) return std::nullopt;
    bytes[part] = static_cast<std::uint8_t>(value);
  }
  if (pos != text.size()) return std::nullopt;
  return bytes;
}

std::optional<Ipv6Groups> parse_ipv6(std::string_view text) {
  const std::size_t gap = text.find("::");
  GroupList head;
  GroupList tail;
  if (gap == std::string_view::npos) {
    if (!parse_groups(text, true, head) || head.size != 8) return std::nullopt;
  } else {
    const std::string_view left = text.substr(0, gap);
    const std::string_view right = text.substr(gap + 2);
    // A second "::" is refused. Of ":::", the right side is ":", whose empty piece fails in
    // parse_groups.
    if (right.find("::") != std::string_view::npos) return std::nullopt;
    if (!parse_groups(left, false, head) || !parse_groups(right, true, tail)) return std::nullopt;
    // The gap must stand for at least one zero group, so seven groups at most may surround it. For
    // example "1::2" gives head 1 and tail 1, placed at groups[0] and groups[7].
    if (head.size + tail.size > 7) return std::nullopt;
  }
  Ipv6Groups groups{};
  for (std::size_t i = 0; i < head.size; ++i) groups[i] = head.values[i];
  for (std::size_t i = 0; i < tail.size; ++i) groups[8 - tail.size + i] = tail.values[i];
  return groups;
}

}  // namespace tavel
