#include "render.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "substitute.h"
#include "substitutes_in_text.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// How many values ahead the forward table loads where a key goes, so that the loads overlap.
constexpr std::size_t kLookahead = 8;

// Records the substitute as standing for the value, unless it stands in the text or another
// original already holds it: restore maps a substitute back to one original, wherever it stands,
// so such a substitute is never given out. A substitute that is its value itself restores to
// itself. Whether it was recorded.
bool recorded(SessionMapping& mapping, const std::string& substitute, std::string_view value,
              const StandsInText& stands_in_text) {
  if (substitute != value && stands_in_text(substitute)) return false;
  const auto [entry, added] = mapping.reverse_table.try_emplace(substitute, value);
  return added || entry.second == value;
}

std::string recorded_substitute(SessionMapping& mapping, const EntityKind& kind,
                                std::string_view value, const StandsInText& stands_in_text) {
  std::string substitute = make_substitute(mapping, kind, value);
  if (recorded(mapping, substitute, value, stands_in_text)) return substitute;
  return recorded_placeholder(mapping, kind, value, stands_in_text);
}

// The substitute a value has now: the one given to it, followed through those that superseded it.
std::string_view superseding(const SessionMapping& mapping, std::string_view substitute) {
  while (const auto next = mapping.superseded.find(substitute)) substitute = next->second;
  return substitute;
}

// Room for the texts of a forward key: the kind label and the lower-cased value.
struct ForwardKeyScratch {
  std::string label;
  std::string lowered;
};

// The forward key of a value: its kind label and the value, lower-cased for the kinds keyed
// without case. Views `value` and `scratch`.
ForwardTable::Key forward_key(const EntityKind& kind, std::string_view value,
                              ForwardKeyScratch& scratch) {
  scratch.label.clear();
  write_entity_kind_label(kind, scratch.label);
  if (!keyed_without_case(kind.tag)) return {scratch.label, value};
  assign_unicode_lower(value, scratch.lowered);
  return {scratch.label, scratch.lowered};
}

// The substitute recorded under the forward key for the value, made and recorded both ways on
// first sight; a view into the forward table, valid until its next insertion.
std::string_view substitute_for(SessionMapping& mapping, const ForwardTable::HashedKey& key,
                                const EntityKind& kind, std::string_view value,
                                const StandsInText& stands_in_text) {
  std::string_view given;
  if (const auto known = mapping.forward_table.find(key)) {
    given = known->second;
  } else {
    const std::string substitute = recorded_substitute(mapping, kind, value, stands_in_text);
    given = mapping.forward_table.try_emplace(key, substitute).first.second;
  }
  return mapping.superseded.empty() ? given : superseding(mapping, given);
}

// Room for every value to be new, so the tables never rebuild their index while they grow. Their
// texts are reserved at twice the values' bytes (the original and a substitute of about its
// length); longer substitutes make the texts grow. What is left over once the values are rendered
// goes back (give_back_spare_room): repeated values, which are most of a log's, take none of it,
// and the session keeps its tables long after the run.
void reserve_for_new_values(SessionMapping& mapping, std::span<const Candidate> candidates) {
  std::size_t value_bytes = 0;
  for (const Candidate& candidate : candidates) value_bytes += candidate.end - candidate.start;
  ForwardTable& forward = mapping.forward_table;
  WipedTable& reverse = mapping.reverse_table;
  forward.reserve(forward.size() + candidates.size(), forward.text_bytes() + 2 * value_bytes);
  reverse.reserve(reverse.size() + candidates.size(), reverse.text_bytes() + 2 * value_bytes);
}

// What the reservation left over in the tables, where it is worth a copy (the old blocks wiped).
void give_back_spare_room(SessionMapping& mapping) {
  mapping.forward_table.give_back_spare_room();
  mapping.reverse_table.give_back_spare_room();
}

void copy_stretch(std::string_view text, std::uint64_t start, std::uint64_t end, SegmentsKept kept,
                  RenderedText& rendered) {
  const std::uint64_t out_start = rendered.text.size();
  rendered.text.append(text.substr(start, end - start));
  if (kept == SegmentsKept::kAll) {
    rendered.segments.push_back({start, end, out_start, rendered.text.size(), false});
  }
}

}  // namespace

bool keyed_without_case(KindTag tag) {
  switch (tag) {
    case KindTag::kIpv6:
    case KindTag::kCidr:
    case KindTag::kDomain:
    case KindTag::kHostname:
    case KindTag::kEmail:
    case KindTag::kMac:
    case KindTag::kUuid:
      return true;
    default:
      return false;
  }
}

std::string recorded_placeholder(SessionMapping& mapping, const EntityKind& kind,
                                 std::string_view value, const StandsInText& stands_in_text) {
  // Placeholder numbers only grow and the text holds few, so the loop ends.
  for (;;) {
    std::string placeholder = make_placeholder(mapping, kind);
    if (recorded(mapping, placeholder, value, stands_in_text)) return placeholder;
  }
}

RenderedText render_substitutes(SessionMapping& mapping, std::string_view text,
                                std::span<const Candidate> candidates, SegmentsKept kept) {
  SubstitutesInText in_text(text, candidates, mapping);
  return render_substitutes(
      mapping, text, candidates,
      [&](std::string_view substitute) { return in_text.holds(substitute); }, kept);
}

RenderedText render_substitutes(SessionMapping& mapping, std::string_view text,
                                std::span<const Candidate> candidates,
                                const StandsInText& stands_in_text, SegmentsKept kept) {
  RenderedText rendered;
  rendered.text.reserve(text.size());
  rendered.segments.reserve(kept == SegmentsKept::kAll ? 2 * candidates.size() + 1
                                                       : candidates.size());
  reserve_for_new_values(mapping, candidates);
  // The forward keys of the next values, each hashed and its part of the index loading while the
  // values before it are rendered: the loads overlap instead of stalling one after another.
  struct PendingKey {
    ForwardKeyScratch scratch;
    std::optional<ForwardTable::HashedKey> key;
  };
  std::array<PendingKey, kLookahead> pending;
  const auto prepare = [&](std::size_t index) {
    PendingKey& slot = pending[index % kLookahead];
    const Candidate& candidate = candidates[index];
    slot.key = mapping.forward_table.prefetch(
        forward_key(candidate.kind, candidate_value(text, candidate), slot.scratch));
  };
  for (std::size_t i = 0; i < std::min(kLookahead, candidates.size()); ++i) prepare(i);

  std::uint64_t position = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& candidate = candidates[i];
    assert(candidate.start >= position && candidate.start <= candidate.end &&
           candidate.end <= text.size());
    if (candidate.start > position) copy_stretch(text, position, candidate.start, kept, rendered);
    const std::string_view value = candidate_value(text, candidate);
    const std::uint64_t out_start = rendered.text.size();
    rendered.text.append(substitute_for(mapping, *pending[i % kLookahead].key, candidate.kind,
                                        value, stands_in_text));
    rendered.segments.push_back(
        {candidate.start, candidate.end, out_start, rendered.text.size(), true});
    position = candidate.end;
    // This value's key is spent: its place takes a later one.
    if (i + kLookahead < candidates.size()) prepare(i + kLookahead);
  }
  if (position < text.size()) copy_stretch(text, position, text.size(), kept, rendered);
  give_back_spare_room(mapping);
  return rendered;
}

}  // namespace tavel
