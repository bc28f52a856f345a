// Each substitute widens to the words that hold it: back to the end of the nearest white space
// character before it, forward to the start of the nearest one after it. Stretches that meet or
// overlap merge. An output word outside every stretch then lies, with the white space around it,
// inside one copied segment: its input twin has the same bytes and the same neighbours.
//
// White space is recognised by its bytes: an ASCII white space byte, or the exact UTF-8 sequence
// of another White_Space character. Such a sequence starts at a byte that is no continuation byte,
// so it is the character a forward decoding of the text finds there, whatever comes before; the
// searches below may thus step byte by byte in either direction. They never go back past the
// previous stretch, nor forward past a place already searched, so the work is linear.
#include "changed_words.h"

#include <algorithm>
#include <optional>

namespace tavel {
namespace {

// The byte length of the White_Space character at `pos`, 0 when there is none.
std::size_t white_space_length_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t k) {
    return pos + k < text.size() ? static_cast<unsigned char>(text[pos + k]) : 0u;
  };
  const unsigned char b0 = byte(0);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  if (b0 == 0xC2) return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;  // U+0085, U+00A0
  if (b0 == 0xE1) return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;  // U+1680
  if (b0 == 0xE3) return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;  // U+3000
  if (b0 != 0xE2) return 0;
  const unsigned char b2 = byte(2);
  if (byte(1) == 0x80) {  // U+2000-200A, U+2028, U+2029, U+202F
    return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
  }
  return byte(1) == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
}

bool white_space_ends_at(std::string_view text, std::size_t pos) {
  for (std::size_t length = 1; length <= 3 && length <= pos; ++length) {
    if (white_space_length_at(text, pos - length) == length) return true;
  }
  return false;
}

// The start of the word holding `pos`, not searched below `floor` (returned when reached).
std::size_t word_start(std::string_view text, std::size_t pos, std::size_t floor) {
  while (pos > floor && !white_space_ends_at(text, pos)) --pos;
  return pos;
}

// The end of the word holding `pos`: the next white space character, or the text's end.
std::size_t word_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && white_space_length_at(text, pos) == 0) ++pos;
  return pos;
}

std::vector<Span> changed_stretches(std::string_view output,
                                    std::span<const RenderSegment> segments) {
  std::vector<Span> stretches;
  for (const RenderSegment& segment : segments) {
    if (!segment.is_substitute) continue;
    const std::size_t start = segment.out_start;
    const std::size_t end = segment.out_end;
    const std::size_t floor = stretches.empty() ? 0 : stretches.back().end;
    const std::size_t first = word_start(output, start, floor);
    // A word start at or below the previous stretch's end means the two meet: its start stands.
    if (stretches.empty() || first > floor) {
      stretches.push_back({first, word_end(output, end)});
    } else if (end > stretches.back().end) {
      stretches.back().end = word_end(output, end);
    }
  }
  return stretches;
}

// Where `match` stands in the output when only copied segments hold it; nothing otherwise.
std::optional<Span> output_span(std::span<const RenderSegment> segments,
                                const VerifiedMatch& match) {
  auto segment = std::upper_bound(
      segments.begin(), segments.end(), match.start,
      [](std::uint64_t start, const RenderSegment& segment) { return start < segment.src_start; });
  if (segment == segments.begin()) return std::nullopt;
  --segment;
  const std::uint64_t shift = segment->out_start - segment->src_start;
  for (; segment != segments.end() && !segment->is_substitute; ++segment) {
    if (match.end <= segment->src_end) return Span{match.start + shift, match.end + shift};
  }
  return std::nullopt;
}

bool meets_a_stretch(std::span<const Span> stretches, Span span) {
  const auto after =
      std::upper_bound(stretches.begin(), stretches.end(), span.start,
                       [](std::size_t start, const Span& stretch) { return start < stretch.end; });
  return after != stretches.end() && after->start < span.end;
}

}  // namespace

OutputRescan plan_output_rescan(const RenderedText& rendered,
                                std::span<const VerifiedMatch> input_matches) {
  const std::string_view output = rendered.text;
  const std::vector<Span> stretches = changed_stretches(output, rendered.segments);
  OutputRescan rescan;
  for (const Span& stretch : stretches) {
    rescan.changed_text.append(output.substr(stretch.start, stretch.end - stretch.start));
    rescan.changed_text += ' ';
  }
  for (const VerifiedMatch& match : input_matches) {
    const std::optional<Span> span = output_span(rendered.segments, match);
    if (span && !meets_a_stretch(stretches, *span)) {
      rescan.kept.push_back({span->start, span->end, match.kind});
    }
  }
  return rescan;
}

}  // namespace tavel
