#include "render.h"

#include <cassert>

#include "substitute.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// Kinds whose values are the same whatever their letter case.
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

// Records the substitute as standing for the value, unless another original already holds it:
// restore maps a substitute back to one original, so such a substitute is never given out again.
// Placeholder numbers only grow, so the loop ends.
std::string recorded_substitute(SessionMapping& mapping, const EntityKind& kind,
                                std::string_view value) {
  std::string substitute = make_substitute(mapping, kind, value);
  for (;;) {
    const auto [entry, added] = mapping.reverse_table.try_emplace(substitute, value);
    if (added || entry.second == value) return substitute;
    substitute = make_placeholder(mapping, kind);
  }
}

// The substitute recorded for the value, made and recorded both ways on first sight; a view into
// the forward table, valid until its next insertion. `lowered` is scratch.
std::string_view substitute_for(SessionMapping& mapping, std::string_view label,
                                const EntityKind& kind, std::string_view value,
                                std::string& lowered) {
  std::string_view key = value;
  if (keyed_without_case(kind.tag)) {
    assign_unicode_lower(value, lowered);
    key = lowered;
  }
  if (const auto known = mapping.forward_table.find(label, key)) return known->second;
  const std::string substitute = recorded_substitute(mapping, kind, value);
  return mapping.forward_table.try_emplace(label, key, substitute).first.second;
}

// Room for every value to be new, so the tables never rebuild their index while they grow. Their
// texts are reserved at twice the values' bytes (the original and a substitute of about its
// length); longer substitutes make the texts grow.
void reserve_for_new_values(SessionMapping& mapping, std::span<const Candidate> candidates) {
  std::size_t value_bytes = 0;
  for (const Candidate& candidate : candidates) value_bytes += candidate.end - candidate.start;
  ForwardTable& forward = mapping.forward_table;
  WipedTable& reverse = mapping.reverse_table;
  forward.reserve(forward.size() + candidates.size(), forward.text_bytes() + 2 * value_bytes);
  reverse.reserve(reverse.size() + candidates.size(), reverse.text_bytes() + 2 * value_bytes);
}

void copy_stretch(std::string_view text, std::uint64_t start, std::uint64_t end,
                  RenderedText& rendered) {
  const std::uint64_t out_start = rendered.text.size();
  rendered.text.append(text.substr(start, end - start));
  rendered.segments.push_back({start, end, out_start, rendered.text.size(), false});
}

}  // namespace

RenderedText render_substitutes(SessionMapping& mapping, std::string_view text,
                                std::span<const Candidate> candidates) {
  RenderedText rendered;
  rendered.text.reserve(text.size());
  rendered.segments.reserve(2 * candidates.size() + 1);
  reserve_for_new_values(mapping, candidates);
  std::uint64_t position = 0;
  std::string label;
  std::string lowered;
  for (const Candidate& candidate : candidates) {
    assert(candidate.start >= position && candidate.start <= candidate.end &&
           candidate.end <= text.size());
    if (candidate.start > position) copy_stretch(text, position, candidate.start, rendered);
    label.clear();
    write_entity_kind_label(candidate.kind, label);
    const std::string_view value = text.substr(candidate.start, candidate.end - candidate.start);
    const std::uint64_t out_start = rendered.text.size();
    rendered.text.append(substitute_for(mapping, label, candidate.kind, value, lowered));
    rendered.segments.push_back(
        {candidate.start, candidate.end, out_start, rendered.text.size(), true});
    position = candidate.end;
  }
  if (position < text.size()) copy_stretch(text, position, text.size(), rendered);
  return rendered;
}

}  // namespace tavel
