// Each substitute widens to the words (or runs) that hold it: back to the end of the nearest
// separator before it, forward to the start of the nearest one after it. Stretches that meet or
// overlap merge. An output word outside every stretch then lies, with the separators around it,
// inside one copied segment: its input twin has the same bytes and the same neighbours. Between
// two stretches the output is copied with one shift, so an input match that meets none of the
// stretches' input twins stands unchanged in the output, moved by the shift of its gap.
//
// White space is recognised by its bytes: an ASCII white space byte, or the exact UTF-8 sequence
// of another White_Space character. Such a sequence starts at a byte that is no continuation byte,
// so it is the character a forward decoding of the text finds there, whatever comes before; the
// searches below may thus step byte by byte in either direction. A run's separator is one ASCII
// byte. The searches never go back past the previous stretch, nor forward past a place already
// searched, so the work is linear.
#include "changed_words.h"

#include <algorithm>
#include <array>
#include <optional>

#include "detectors/patterns/ident_rules.h"
#include "detectors/patterns/net_rules.h"
#include "detectors/secret_words.h"
#include "detectors/text_scan.h"
#include "regex_dialect.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavel {
namespace {

// How the IPv4, IPv6, MAC and UUID patterns see each byte: separators are the ASCII bytes no match
// holds (all but hexadecimal digits, '.', ':' and '-'); marks are '.', ':' and '-'.
enum class RunByte : std::uint8_t { kMember, kMark, kSeparator };

constexpr std::array<RunByte, 256> kRunBytes = [] {
  std::array<RunByte, 256> table{};
  for (int c = 0; c < 0x80; ++c) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    table[c] = hex ? RunByte::kMember : RunByte::kSeparator;
  }
  for (const char mark : {'.', ':', '-'}) table[static_cast<unsigned char>(mark)] = RunByte::kMark;
  return table;  // bytes from 0x80 are members: other scripts' digits
}();

RunByte run_byte(char c) { return kRunBytes[static_cast<unsigned char>(c)]; }

bool is_run_separator(char c) { return run_byte(c) == RunByte::kSeparator; }

bool is_secret_word_separator(char c) { return !is_secret_word_byte(c); }

bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether `byte` can end one of the longer White_Space characters: U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool may_end_long_white_space(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0x8A) || byte == 0x9F || byte == 0xA0 || byte == 0xA8 ||
         byte == 0xA9 || byte == 0xAF;
}

// A word's or a run's separators, by their bytes.
struct WhiteSpace {
  static std::size_t length_at(std::string_view text, std::size_t pos) {
    const auto first = static_cast<unsigned char>(text[pos]);
    if (first < 0x80) return is_ascii_white_space(first) ? 1 : 0;
    return white_space_length(text, pos);
  }
  static bool ends_at(std::string_view text, std::size_t pos) {
    // Every White_Space character ends with an ASCII byte or a continuation byte.
    const auto last = static_cast<unsigned char>(text[pos - 1]);
    if (last < 0x80) return is_ascii_white_space(last);
    if (!may_end_long_white_space(last)) return false;
    for (std::size_t length = 2; length <= 3 && length <= pos; ++length) {
      if (white_space_length(text, pos - length) == length) return true;
    }
    return false;
  }
};

struct RunSeparator {
  static std::size_t length_at(std::string_view text, std::size_t pos) {
    return is_run_separator(text[pos]) ? 1 : 0;
  }
  static bool ends_at(std::string_view text, std::size_t pos) {
    return is_run_separator(text[pos - 1]);
  }
};

struct SecretWordSeparator {
  static std::size_t length_at(std::string_view text, std::size_t pos) {
    return is_secret_word_separator(text[pos]) ? 1 : 0;
  }
  static bool ends_at(std::string_view text, std::size_t pos) {
    return is_secret_word_separator(text[pos - 1]);
  }
};

// The start of the stretch holding `pos`, not searched below `floor` (returned when reached).
// Separators are looked for with `pos` inside the text: ends_at with pos > 0, length_at below
// the text's size.
template <typename Separator>
std::size_t stretch_start(std::string_view text, std::size_t pos, std::size_t floor) {
  while (pos > floor && !Separator::ends_at(text, pos)) --pos;
  return pos;
}

// The end of the stretch holding `pos`: the next separator, or the text's end.
template <typename Separator>
std::size_t stretch_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && Separator::length_at(text, pos) == 0) ++pos;
  return pos;
}

// A stretch of the output and the stretch of the input it stands for. Between two stretches
// everything is copied, with the shift the next stretch's starts show.
struct ChangedStretch {
  Span output;
  Span input;
};

template <typename Separator>
std::vector<ChangedStretch> changed_stretches(std::string_view output,
                                              std::span<const RenderSegment> segments) {
  std::vector<ChangedStretch> stretches;
  // One stretch per substitute at most.
  stretches.reserve(static_cast<std::size_t>(std::count_if(
      segments.begin(), segments.end(), [](const RenderSegment& s) { return s.is_substitute; })));
  for (const RenderSegment& segment : segments) {
    if (!segment.is_substitute) continue;
    const std::size_t start = segment.out_start;
    const std::size_t end = segment.out_end;
    const std::size_t floor = stretches.empty() ? 0 : stretches.back().output.end;
    const std::size_t first = stretch_start<Separator>(output, start, floor);
    // A start at or below the previous stretch's end means the two meet: its start stands.
    if (stretches.empty() || first > floor) {
      stretches.push_back(
          {{first, stretch_end<Separator>(output, end)}, {segment.src_start - (start - first), 0}});
    } else if (end > stretches.back().output.end) {
      stretches.back().output.end = stretch_end<Separator>(output, end);
    }
    // What follows the stretch's last substitute up to its end is copied.
    ChangedStretch& stretch = stretches.back();
    stretch.input.end = segment.src_end + (stretch.output.end - end);
  }
  return stretches;
}

// For positions that mostly grow: the first element whose end passes the position. Steps forward
// from the previous answer by doubling strides, and searches afresh only when the position goes
// back (the input matches come pattern by pattern, each pattern's left to right).
template <typename Element, auto end_of>
class ForwardFinder {
 public:
  explicit ForwardFinder(std::span<const Element> elements) : elements_(elements) {}

  const Element* first_ending_after(std::uint64_t pos) {
    const auto before_pos = [&](const Element& element) { return end_of(element) <= pos; };
    std::size_t low = pos < last_pos_ ? 0 : next_;
    std::size_t stride = 1;
    while (low + stride < elements_.size() && before_pos(elements_[low + stride - 1])) {
      low += stride;
      stride *= 2;
    }
    const auto rest = elements_.subspan(low, std::min(stride, elements_.size() - low));
    next_ = low + static_cast<std::size_t>(
                      std::partition_point(rest.begin(), rest.end(), before_pos) - rest.begin());
    last_pos_ = pos;
    return next_ < elements_.size() ? &elements_[next_] : nullptr;
  }

 private:
  std::span<const Element> elements_;
  std::size_t next_ = 0;
  std::uint64_t last_pos_ = 0;
};

using StretchFinder = ForwardFinder<ChangedStretch, [](const ChangedStretch& stretch) {
  return static_cast<std::uint64_t>(stretch.input.end);
}>;

// Where `match`, over the input, stands in the output when it meets no stretch; nothing otherwise.
template <typename Match>
std::optional<Span> unchanged_output_span(std::span<const ChangedStretch> stretches,
                                          StretchFinder& finder, const Match& match) {
  const ChangedStretch* next = finder.first_ending_after(match.start);
  if (next != nullptr && next->input.start < match.end) return std::nullopt;
  std::uint64_t shift = 0;
  if (next != nullptr) {
    shift = next->output.start - next->input.start;
  } else if (!stretches.empty()) {
    shift = stretches.back().output.end - stretches.back().input.end;
  }
  return Span{match.start + shift, match.end + shift};
}

// Appends each run of `stretch` that may hold a match, with the bytes around it and a space. Every
// match of the four patterns holds at least two of '.', ':' and '-' (an IPv6 address the fewest).
void append_runs_with_marks(std::string_view output, Span stretch, std::string& out) {
  for (std::size_t start = stretch.start; start <= stretch.end;) {
    std::size_t end = start;
    std::size_t marks = 0;
    for (RunByte kind; end < stretch.end && (kind = run_byte(output[end])) != RunByte::kSeparator;
         ++end) {
      marks += kind == RunByte::kMark ? 1 : 0;
    }
    if (marks >= 2) {
      const std::size_t from = start > 0 ? start - 1 : 0;
      out.append(output.substr(from, std::min(end + 1, output.size()) - from));
      out += ' ';
    }
    start = end + 1;
  }
}

bool holds_at_sign_or_scheme_end(std::string_view word, std::size_t at) {
  return word[at] == '@' || (word[at] == ':' && word.substr(at + 1, 2) == "//");
}

// Neither an e-mail address nor a URL without '@' or "://".
bool may_hold_address(std::string_view output, Span word_span) {
  const std::string_view word = output.substr(word_span.start, word_span.end - word_span.start);
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step, reading past the word while the output lasts.
  const __m128i at_sign = _mm_set1_epi8('@');
  const __m128i colon = _mm_set1_epi8(':');
  for (; at < word.size() && word_span.start + at + 16 <= output.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word.data() + at));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, at_sign), _mm_cmpeq_epi8(bytes, colon))));
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t hit = at + static_cast<std::size_t>(__builtin_ctz(hits));
      if (hit >= word.size()) return false;
      if (holds_at_sign_or_scheme_end(word, hit)) return true;
    }
  }
#endif
  for (; at < word.size(); ++at) {
    if (holds_at_sign_or_scheme_end(word, at)) return true;
  }
  return false;
}

}  // namespace

bool is_run_local_pattern(std::string_view detector) {
  return detector == kIpv4.label || detector == kIpv6.label || detector == kMac.label ||
         detector == kUuid.label;
}

OutputRescan plan_output_rescan(const RenderedText& rendered,
                                std::span<const VerifiedMatch> input_matches) {
  const std::string_view output = rendered.text;
  const std::vector<ChangedStretch> words =
      changed_stretches<WhiteSpace>(output, rendered.segments);
  const std::vector<ChangedStretch> runs =
      changed_stretches<RunSeparator>(output, rendered.segments);
  OutputRescan rescan;
  std::vector<std::string_view> address_words;
  std::size_t size = 0;
  for (const ChangedStretch& word : words) {
    if (!may_hold_address(output, word.output)) continue;
    address_words.push_back(output.substr(word.output.start, word.output.end - word.output.start));
    size += address_words.back().size() + 1;
  }
  rescan.word_text.reserve(size);
  for (const std::string_view word : address_words) {
    rescan.word_text.append(word);
    rescan.word_text += ' ';
  }
  for (const ChangedStretch& stretch : runs) {
    append_runs_with_marks(output, stretch.output, rescan.run_text);
  }
  StretchFinder word_finder(words);
  StretchFinder run_finder(runs);
  for (const VerifiedMatch& match : input_matches) {
    const std::optional<Span> span = match.run_local
                                         ? unchanged_output_span(runs, run_finder, match)
                                         : unchanged_output_span(words, word_finder, match);
    if (span) rescan.kept.push_back({span->start, span->end, match.kind, match.run_local});
  }
  return rescan;
}

SecretRescan plan_secret_rescan(const RenderedText& rendered,
                                std::span<const InputSecret> input_matches) {
  const std::string_view output = rendered.text;
  const std::vector<ChangedStretch> words =
      changed_stretches<SecretWordSeparator>(output, rendered.segments);
  SecretRescan rescan;
  // Each long enough word with the separator after it, so that its last match ends on a character
  // boundary exactly when it does in the output.
  const auto piece = [output](Span word) {
    const std::size_t length = word.end - word.start;
    return length < kShortestWordSecret ? std::string_view()
                                        : output.substr(word.start, length + 1);
  };
  std::size_t size = 0;
  for (const ChangedStretch& word : words) size += piece(word.output).size();
  rescan.text.reserve(size);
  for (const ChangedStretch& word : words) rescan.text.append(piece(word.output));
  StretchFinder word_finder(words);
  for (const InputSecret& match : input_matches) {
    if (const std::optional<Span> span = unchanged_output_span(words, word_finder, match)) {
      rescan.kept.push_back({span->start, span->end, match.rule});
    }
  }
  return rescan;
}

}  // namespace tavel
