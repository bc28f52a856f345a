#include "chunk.h"

#include <algorithm>

namespace tavel {
namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Steps back over UTF-8 continuation bytes, so the position starts a character.
std::size_t back_to_boundary(std::string_view text, std::size_t pos) {
  while (pos > 0 && pos < text.size() && is_continuation(text[pos])) --pos;
  return pos;
}

// Where a window [start, end) is cut: after the last line feed of its last quarter, else after
// the last space there, else at its end.
std::size_t cut_position(std::string_view text, std::size_t start, std::size_t end) {
  const std::size_t quarter = back_to_boundary(text, start + ((end - start) * 3) / 4);
  const std::string_view zone = text.substr(quarter, end - quarter);
  for (char separator : {'\n', ' '}) {
    const std::size_t found = zone.rfind(separator);
    if (found != std::string_view::npos) return quarter + found + 1;
  }
  return end;
}

}  // namespace

std::vector<TextChunk> chunk_text(std::string_view text, std::size_t max_chars,
                                  std::size_t overlap_chars) {
  const std::size_t length = text.size();
  if (length == 0) return {};
  const std::size_t max = std::max<std::size_t>(max_chars, 1);
  if (length <= max) return {{text, 0}};
  const std::size_t overlap = std::min(overlap_chars, max / 2);

  std::vector<TextChunk> chunks;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = back_to_boundary(text, std::min(start + max, length));
    if (end <= start) {  // one character longer than max: take it whole
      end = start + 1;
      while (end < length && is_continuation(text[end])) ++end;
    }
    const std::size_t cut = end == length ? length : cut_position(text, start, end);
    chunks.push_back({text.substr(start, cut - start), start});
    if (cut == length) return chunks;
    const std::size_t next = back_to_boundary(text, cut > overlap ? cut - overlap : 0);
    start = next > start ? next : cut;
  }
}

}  // namespace tavel
