// Hand-written searches for the pattern detector's fixed-shape patterns. Walking every pattern's
// matches through RE2 costs a forward and a reverse DFA run per attempt, and on technical text
// the patterns' literals ('.', ':', '-') are everywhere; these searches read the bytes once and
// reproduce the pattern's own leftmost-first, non-overlapping matches exactly.
//
// Each pattern's classes are ASCII except `\d` (any Nd digit, several bytes in UTF-8). Where a
// decision would depend on whether a non-ASCII character is such a digit, the search hands over
// to the pattern itself, from a position before which it has proved that no match starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "regex_dialect.h"

namespace tavel {

// A text to scan, with the positions of the bytes several scanners walk: the separators '.', ':',
// '-' and '/', and the '0' that opens a French number. On technical text these bytes stand a few
// dozen bytes apart, so a library search per occurrence and per scanner cost more than the
// scanners' own work: the four separators' positions are found together in one pass, on the first
// lookup of any of them, the zeros' in another on their first lookup, and shared (except a byte so
// frequent that its list would weigh more than an eighth of the text: that byte is then searched
// directly). One per detector run: not safe to share between threads (the lookups keep a cursor
// per byte).
class ScanText {
 public:
  // `index_separators` = false searches the text directly, as texts beyond 4 GiB always are.
  explicit ScanText(std::string_view text, bool index_separators = true);

  std::string_view text() const { return text_; }

  // The position of the first byte `c` at or after `from`, or npos: what text().find(c, from)
  // gives. Walking forward costs a step per occurrence passed.
  std::size_t find(char c, std::size_t from) const {
    const int slot = indexed_slot(c);
    if (slot < 0 || !indexed_) return text_.find(c, from);
    Occurrences& occurrences = indexed_bytes_[static_cast<std::size_t>(slot)];
    if (!occurrences.found) index_group(slot == kZeroSlot ? kZeroGroup : kSeparatorGroup);
    if (occurrences.dense) return text_.find(c, from);
    if (occurrences.cursor == 0 || occurrences.positions[occurrences.cursor - 1] >= from) {
      seek(occurrences, from);
    }
    const std::vector<std::uint32_t>& positions = occurrences.positions;
    std::size_t k = occurrences.cursor;
    while (k < positions.size() && positions[k] < from) ++k;
    occurrences.cursor = k;
    return k < positions.size() ? positions[k] : std::string_view::npos;
  }

 private:
  struct Occurrences {
    bool found = false;
    bool dense = false;  // too many to keep: searched in the text instead
    std::vector<std::uint32_t> positions;
    std::size_t cursor = 0;  // where the last lookup stopped
  };

  // The bytes indexed together, each at the slot of its place in `kIndexedBytes`.
  static constexpr std::string_view kIndexedBytes = ".:-/0";
  static constexpr std::string_view kSeparatorGroup = kIndexedBytes.substr(0, 4);
  static constexpr std::string_view kZeroGroup = kIndexedBytes.substr(4);
  static constexpr int kZeroSlot = 4;

  // Each byte's slot, or -1: one load where a chain of comparisons would mispredict, as the
  // bytes found one after the other fall in no predictable order.
  static constexpr std::array<std::int8_t, 256> kSlots = [] {
    std::array<std::int8_t, 256> slots{};
    slots.fill(-1);
    for (std::size_t slot = 0; slot < kIndexedBytes.size(); ++slot) {
      slots[static_cast<unsigned char>(kIndexedBytes[slot])] = static_cast<std::int8_t>(slot);
    }
    return slots;
  }();

  // The slot of an indexed byte, or -1.
  static constexpr int indexed_slot(char c) { return kSlots[static_cast<unsigned char>(c)]; }

  // Finds the positions of the bytes of `group` (at most four) in one pass.
  void index_group(std::string_view group) const;
  // Moves the cursor to the first position at or after `from`, by binary search.
  static void seek(Occurrences& occurrences, std::size_t from);

  std::string_view text_;
  bool indexed_;
  mutable std::array<Occurrences, kIndexedBytes.size()> indexed_bytes_;
};

// Sets `match` to the first match of `pattern` that starts at or after `pos` and returns true, or
// returns false when there is none: exactly what `pattern.next_match` finds, for a pattern that
// never matches the empty string. Each scanner walks the next starts (regex_dialect.h) that its
// pattern's separators give and decides the match there; `pattern` is asked only where the bytes
// cannot decide.
using MatchScanner = bool (*)(const Pattern& pattern, const ScanText& scan, std::size_t pos,
                              Span& match);

// `[a-zA-Z][a-zA-Z0-9+.\-]{1,20}://[^\s<>"'`\\^{}|]+`
bool scan_url(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// `\d{1,3}(?:\.\d{1,3}){3}/\d{1,2}`
bool scan_cidr4(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// `[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}/\d{1,3}`
bool scan_cidr6(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// `\d{1,3}(?:\.\d{1,3}){3}`
bool scan_ipv4(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// `[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}`
bool scan_ipv6(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// `[A-Za-z0-9._%+\-]+@` followed by a domain name as below.
bool scan_email(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// Two or more labels `[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?` joined by '.'.
bool scan_domain(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// `[0-9A-Fa-f]{2}(?:[:-][0-9A-Fa-f]{2}){5}`
bool scan_mac(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// `[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}`
bool scan_uuid(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);

// `0[1-9](?:[ .\-]?\d{2}){4}`
bool scan_phone_fr(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// `/(?:home|Users)/([A-Za-z0-9._\-]+)`
bool scan_home_path(const Pattern& pattern, const ScanText& scan, std::size_t pos, Span& match);
// The capture group of a home path match: the user name after the match's second '/'.
Span home_path_user(std::string_view text, Span match);

}  // namespace tavel
