// Rendering: a text and its accepted candidates become the anonymised text, each value replaced by
// the substitute the session mapping holds for it (made and recorded on first sight), with the
// segments that tie every stretch of the output to its stretch of the input.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/session.h"
#include "tavel/types.h"

namespace tavel {

// One stretch of a rendered text. Byte offsets, half-open. A copied stretch has the same length
// in both texts; a substitute's source span is its candidate's span.
struct RenderSegment {
  std::uint64_t src_start = 0;
  std::uint64_t src_end = 0;
  std::uint64_t out_start = 0;
  std::uint64_t out_end = 0;
  bool is_substitute = false;

  friend bool operator==(const RenderSegment&, const RenderSegment&) = default;
};

struct RenderedText {
  std::string text;
  // In output order, covering input and output without gaps or overlaps, unless only the
  // substitutes' segments were asked for.
  std::vector<RenderSegment> segments;
};

// Kinds whose values are the same whatever their letter case: their forward key is the value
// lower-cased, so every spelling of one gets the substitute the first spelling got, and restore
// gives that first spelling back.
bool keyed_without_case(KindTag tag);

// Which segments a rendering lists: all, or only the substitutes' (enough for a caller that reads
// the copied stretches from the two texts themselves; half as many records on a dense text).
enum class SegmentsKept : std::uint8_t { kAll, kSubstitutes };

// Precondition: candidates sorted by start, not overlapping, within the text and on character
// boundaries (what overlap resolution and filtering hand over). Never fails. Adds forward and
// reverse entries and advances counters only for values not seen before in the session, so
// rendering the same candidates again gives the same text and changes nothing.
//
// A substitute never stands for two originals: when the one a value would get is already held by
// another original (two CIDR values sharing their pseudonymous network and prefix text, a URL
// written like another value's substitute), the value gets a fresh placeholder of its kind. Nor
// does a new substitute stand anywhere in the text, even inside a longer word, unless it is its
// value itself: restore would turn that piece of the text into the value. Such a value, too, gets
// a fresh placeholder of its kind (one that does not stand in the text either).
//
// A value's substitute is the one its forward entry holds, or, once a run superseded that one,
// the one that replaced it (SessionMapping::superseded).
RenderedText render_substitutes(SessionMapping& mapping, std::string_view text,
                                std::span<const Candidate> candidates,
                                SegmentsKept kept = SegmentsKept::kAll);

// Tells whether a substitute stands in the rendered text.
using StandsInText = std::function<bool(std::string_view substitute)>;

// The next placeholder of the kind that neither stands in the text nor stands for another
// original, recorded in the reverse table as standing for `value`: what a value gets when the
// substitute it would have had cannot be given out.
std::string recorded_placeholder(SessionMapping& mapping, const EntityKind& kind,
                                 std::string_view value, const StandsInText& stands_in_text);

// The same with the test of the text given; the function above asks SubstitutesInText. A test that
// answers no renders as if no substitute ever stood in the text.
RenderedText render_substitutes(SessionMapping& mapping, std::string_view text,
                                std::span<const Candidate> candidates,
                                const StandsInText& stands_in_text,
                                SegmentsKept kept = SegmentsKept::kAll);

}  // namespace tavel
