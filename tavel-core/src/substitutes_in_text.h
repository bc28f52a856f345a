// Which substitutes stand somewhere in a rendering's input text. Restore makes no word-boundary
// test, so a substitute that stands in the input, even inside a longer word, would later turn that
// piece of the user's own text into the value it replaced: the renderer never hands such a
// substitute out.
//
// Every substitute the renderer makes holds one of a few fixed pieces at a known place ("<" and a
// capital letter, the documentation networks, "2001:db8:", ":5E:", "-4000-8000-", "user",
// "domain", the reserved phone ranges), and around it a tail of bounded shape, or one copied from
// a value of the rendering (a CIDR's prefix, the leading labels of a host name or of an e-mail
// domain). One pass over the text finds where the pieces the rendering may need stand; at each,
// the texts that a substitute of that shape could be there are kept, as places in the text.
// Asking about a substitute is then one lookup, and the answer is exact: a kept text is a piece of
// the input, and every substitute that stands in the input is among them.
//
// The pass is made on the first question, so a rendering that makes no new substitute reads
// nothing. Its cost is one sieve over the text plus a short look at each place the sieve stops.
// It looks for the phone ranges the phone values would draw from; a phone value that falls back
// to a placeholder moves the phone counter on, so a question about a pseudonym of another range
// makes the pass again with that range too (at most once a range).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/session.h"
#include "tavel/types.h"
#include "text_pieces.h"

namespace tavel {

class SubstitutesInText {
 public:
  // `candidates` are the rendering's values in `text`: their kinds say which substitutes it may
  // make, their texts the tails some substitutes copy. Reads the base domain and the phone counter
  // of `mapping` now, before the rendering advances the counter. Views `text` and `candidates`,
  // which must outlive it.
  SubstitutesInText(std::string_view text, std::span<const Candidate> candidates,
                    const SessionMapping& mapping);

  // Whether `substitute`, one the rendering made, stands anywhere in the text.
  bool holds(std::string_view substitute);

 private:
  // Keeps the pieces of the text, for the candidates' kinds and for phone_ranges_.
  void scan();
  // Reads the candidates' kinds, CIDR prefixes and phone numbers.
  void note_candidates();
  bool has(KindTag tag) const { return kinds_[static_cast<std::size_t>(tag)]; }
  // The distinct lengths of the leading labels of the host names, and of the e-mail domains,
  // among the values; read when first needed.
  const std::vector<std::size_t>& domain_lead_lengths();
  const std::vector<std::size_t>& email_lead_lengths();
  std::vector<std::size_t> lead_lengths(KindTag tag) const;

  void keep(std::size_t start, std::size_t end) { pieces_->keep(start, end); }
  // Keeps the network written from `start`, followed from `tail` by a prefix of each length the
  // CIDR values have: its key (`base` and the prefix's number) when the prefix is one to three
  // digits, its text otherwise.
  void keep_prefixes(std::size_t start, std::size_t tail, std::uint64_t base);

  void at_placeholder(std::size_t at);
  void at_ipv4_network(std::size_t start);
  void at_ipv6_prefix(std::size_t start);
  void at_mac(std::size_t start);
  void at_uuid(std::size_t start);
  void at_path_user(std::size_t start);
  void at_domain(std::size_t at);
  void at_phone_range(std::size_t at, std::size_t range);

  std::string_view text_;
  std::span<const Candidate> candidates_;
  std::string base_domain_;
  std::uint64_t phone_counter_ = 0;
  std::array<bool, kKindCount> kinds_{};
  std::size_t phone_values_ = 0;
  // The phone ranges (indices into the reserved ranges) the pass looks for.
  std::vector<std::size_t> phone_ranges_;
  // The longest placeholder the rendering can make, and whether a kind label holds '<' or '>'.
  std::size_t longest_placeholder_ = 0;
  bool angle_in_label_ = false;
  // The distinct lengths of the CIDR values' prefixes.
  std::vector<std::size_t> cidr_prefix_lengths_;
  std::vector<std::size_t> domain_lead_lengths_;
  std::vector<std::size_t> email_lead_lengths_;
  bool leads_read_ = false;
  // What the text holds, once scanned.
  std::optional<TextPieces> pieces_;
};

}  // namespace tavel
