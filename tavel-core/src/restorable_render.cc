// Restore reads a substitute of the output back as itself when its scan stands at the
// substitute's start and the longest substitute there is that one. Both hold, by induction from
// the text's start, when no substitute starts in the user's text before a substitute of the
// output and runs into it, none begins with one and runs on past its end, and the scan cannot
// step over a substitute's first byte while decoding the character before it. The sketch answers
// the first two for every edge, the third is a look at the substitute's first bytes; a substitute
// that stands wholly inside the user's text (one of an earlier run, written by the user) is
// nothing a rendering can change, and it moves no edge.
#include "restorable_render.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "substitutes_in_text.h"
#include "tavel/substitute_sketch.h"
#include "tavel/substitute_trie.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// Placeholders end every formation a detected value's substitutes can make; a value the user
// marked could make stranger ones, and a rendering then stops after this many.
constexpr int kMostRounds = 8;

std::string_view out_text(const RenderedText& rendered, const RenderSegment& segment) {
  return std::string_view(rendered.text)
      .substr(segment.out_start, segment.out_end - segment.out_start);
}

std::vector<RenderSegment> substitute_segments(const RenderedText& rendered) {
  std::vector<RenderSegment> substitutes;
  for (const RenderSegment& segment : rendered.segments) {
    if (segment.is_substitute) substitutes.push_back(segment);
  }
  return substitutes;
}

// Whether the scan could miss the substitute's start for UTF-8 alone: a first byte that continues
// a character may be taken into one decoded from the text before it, and a substitute shorter
// than the character its first byte begins is never taken.
bool may_step_over(std::string_view out, std::size_t start, std::string_view substitute) {
  const auto first = static_cast<unsigned char>(substitute[0]);
  if (first < 0x80) return false;
  if (first < 0xC0) return true;
  std::size_t length = 1;
  decode_utf8(out, start, &length);
  return length > substitute.size();
}

// Whether a substitute of the table may stand at `at` in the text and run on past `past`: yes
// when one does, and when finding out would take more than `budget` bytes of lookups.
bool may_stand_past(const WipedTable& table, std::span<const std::size_t> lengths,
                    std::string_view text, std::size_t at, std::size_t past, std::size_t& budget) {
  for (const std::size_t length : lengths) {
    if (at + length > text.size()) return false;
    if (at + length <= past) continue;
    if (length > budget) return true;
    budget -= length;
    if (table.contains(text.substr(at, length))) return true;
  }
  return false;
}

// Whether a substitute of the table may start in text[from, at) and run on past `at`, as above.
bool may_run_into(const SessionMapping& mapping, std::string_view text, std::size_t from,
                  std::size_t at, std::size_t& budget) {
  const SubstituteSketch& sketch = mapping.substitute_sketch;
  const std::size_t longest = sketch.lengths().back();
  for (std::size_t start = std::max(from, at < longest ? 0 : at + 1 - longest); start < at;
       ++start) {
    if (sketch.starts_with_pair(text[start], text[start + 1]) &&
        may_stand_past(mapping.reverse_table, sketch.lengths(), text, start, at, budget)) {
      return true;
    }
  }
  return false;
}

// False when restore surely reads every substitute of the output back as itself: the sketch
// rules out a crossing at nearly every edge, and looking the table's substitutes of the lengths
// one could have up at the few others, within a budget per edge (past it, the exact check costs
// less).
bool may_be_misread(const SessionMapping& mapping, const RenderedText& rendered) {
  constexpr std::size_t kLookupBytesPerEdge = 4096;
  const SubstituteSketch& sketch = mapping.substitute_sketch;
  const std::string_view out = rendered.text;
  std::size_t users_text = 0;  // where the user's text before the next substitute starts
  for (const RenderSegment& segment : rendered.segments) {
    if (!segment.is_substitute) continue;
    const std::size_t start = segment.out_start;
    const std::size_t end = segment.out_end;
    const std::string_view substitute = out_text(rendered, segment);
    if (substitute.empty() || may_step_over(out, start, substitute)) return true;
    std::size_t budget = kLookupBytesPerEdge;
    if (start > users_text && sketch.may_run_into(out, users_text, start) &&
        may_run_into(mapping, out, users_text, start, budget)) {
      return true;
    }
    if (end < out.size() && sketch.may_continue(substitute, out[end]) &&
        may_stand_past(mapping.reverse_table, sketch.lengths(), out, start, end, budget)) {
      return true;
    }
    users_text = end;
  }
  return false;
}

// Restores the output with the session's trie. When that is not the input as restore can give it
// back (each value as its substitute's original), the indices among the substitute segments of
// those that restore did not read as themselves; otherwise none.
std::vector<std::size_t> misread_substitutes(SessionMapping& mapping, std::string_view input,
                                             const RenderedText& rendered,
                                             std::span<const RenderSegment> substitutes) {
  const WipedTable& table = mapping.reverse_table;
  SubstituteTrie& trie = mapping.substitute_trie;
  trie.update(table);
  const std::string_view out = rendered.text;

  std::string expected;
  std::size_t input_copied = 0;
  for (const RenderSegment& segment : substitutes) {
    expected.append(input.substr(input_copied, segment.src_start - input_copied));
    // Every substitute of a rendering stands for its original in the table.
    const auto entry = table.find(out_text(rendered, segment));
    assert(entry.has_value());
    expected.append(entry->second);
    input_copied = segment.src_end;
  }
  expected.append(input.substr(input_copied));

  std::vector<std::size_t> misread;
  std::string restored;
  trie.restore(table, out, restored);
  if (restored == expected) return misread;

  std::vector<bool> read_as_itself(substitutes.size(), false);
  std::size_t next = 0;  // the first substitute segment not behind the scan
  for (std::size_t from = 0;;) {
    const SubstituteTrie::Found found = trie.next_substitute(table, out, from);
    if (found.length == 0) break;
    from = found.start + found.length;
    while (next < substitutes.size() && substitutes[next].out_start < found.start) ++next;
    if (next < substitutes.size() && substitutes[next].out_start == found.start &&
        substitutes[next].out_end == from) {
      read_as_itself[next] = true;
    }
  }
  for (std::size_t i = 0; i < substitutes.size(); ++i) {
    if (!read_as_itself[i]) misread.push_back(i);
  }
  return misread;
}

// Gives the value of each misread substitute segment (the candidate of the same rank) the next
// placeholder of its kind in place of its substitute, recorded for the substitute's original.
// Whether any substitute was superseded.
bool supersede(SessionMapping& mapping, std::string_view input,
               std::span<const Candidate> candidates, const RenderedText& rendered,
               std::span<const RenderSegment> substitutes, std::span<const std::size_t> misread) {
  SubstitutesInText in_text(input, candidates, mapping);
  const StandsInText stands_in_text = [&](std::string_view substitute) {
    return in_text.holds(substitute);
  };
  bool superseded = false;
  for (const std::size_t index : misread) {
    const std::string substitute(out_text(rendered, substitutes[index]));
    // A value met twice is misread twice.
    if (mapping.superseded.contains(substitute)) continue;
    const auto entry = mapping.reverse_table.find(substitute);
    assert(entry.has_value());
    const std::string original(entry->second);
    const std::string placeholder =
        recorded_placeholder(mapping, candidates[index].kind, original, stands_in_text);
    mapping.superseded.try_emplace(substitute, placeholder);
    superseded = true;
  }
  return superseded;
}

}  // namespace

RenderedText render_restorable(SessionMapping& mapping, std::string_view text,
                               std::span<const Candidate> candidates, SegmentsKept kept) {
  RenderedText rendered = render_substitutes(mapping, text, candidates, kept);
  mapping.substitute_sketch.update(mapping.reverse_table);
  if (!may_be_misread(mapping, rendered)) return rendered;
  for (int round = 0; round < kMostRounds; ++round) {
    const std::vector<RenderSegment> substitutes = substitute_segments(rendered);
    const std::vector<std::size_t> misread =
        misread_substitutes(mapping, text, rendered, substitutes);
    if (misread.empty() || !supersede(mapping, text, candidates, rendered, substitutes, misread)) {
      break;
    }
    rendered = render_substitutes(mapping, text, candidates, kept);
  }
  return rendered;
}

}  // namespace tavel
