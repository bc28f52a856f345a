// Cutting a text into overlapping windows for the contextual detector, which reads a bounded
// amount of text per request.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavel {

// One window: a view into the input (not a copy) and the byte offset of its first byte.
struct TextChunk {
  std::string_view text;
  std::size_t offset = 0;
};

// Windows of at most max(max_chars, 1) bytes (more only when a single character is longer),
// in text order, covering the whole text; empty text gives none. Each window ends just after the
// last line feed of its last quarter, else just after the last space there, else at its size
// limit; the next one starts min(overlap_chars, max / 2) bytes before that end when this still
// lies after the window's start, and at that end otherwise. Windows start and end on character
// boundaries. Sizes are bytes, whatever the settings' names say.
std::vector<TextChunk> chunk_text(std::string_view text, std::size_t max_chars,
                                  std::size_t overlap_chars);

}  // namespace tavel
