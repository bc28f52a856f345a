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
WipedString recorded_substitute(SessionMapping& mapping, const EntityKind& kind,
                                std::string_view value) {
  std::string substitute = make_substitute(mapping, kind, value);
  for (;;) {
    WipedString text(substitute);
    const auto [entry, added] = mapping.reverse_table.try_emplace(text, value);
    if (added || entry->second == value) return text;
    substitute = make_placeholder(mapping, kind);
  }
}

// The substitute recorded for the value, made and recorded both ways on first sight. `lowered`
// is scratch.
std::string_view substitute_for(SessionMapping& mapping, std::string_view label,
                                const EntityKind& kind, std::string_view value,
                                std::string& lowered) {
  std::string_view key = value;
  if (keyed_without_case(kind.tag)) {
    assign_unicode_lower(value, lowered);
    key = lowered;
  }
  if (auto it = mapping.forward_table.find(ForwardKeyView(label, key));
      it != mapping.forward_table.end())
    return it->second;
  WipedString substitute = recorded_substitute(mapping, kind, value);
  return mapping.forward_table
      .emplace(ForwardKey{WipedString(label), WipedString(key)}, std::move(substitute))
      .first->second;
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
  // Room for every value to be new, so the tables never rehash while they grow.
  mapping.forward_table.reserve(mapping.forward_table.size() + candidates.size());
  mapping.reverse_table.reserve(mapping.reverse_table.size() + candidates.size());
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
