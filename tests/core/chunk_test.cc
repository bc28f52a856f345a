/*
 * Tests chunk_text, which cuts a text into windows of about max_chars bytes overlapping by
 * overlap_chars, each a view into the text at its offset. Fixed cases pin the edge sizes, the cap
 * of the overlap at half the size, the cut after the last line feed, or else the last space, of a
 * window's last quarter, and that no window starts or ends inside a UTF-8 character. A seeded
 * random test then checks coverage, order, bounds, boundaries and overlap on mixed text.
 */
#include "chunk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tavel {
namespace {

using Windows = std::vector<std::pair<std::string, std::size_t>>;

Windows windows_of(std::string_view text, std::size_t max_chars, std::size_t overlap_chars) {
  Windows windows;
  for (const TextChunk& chunk : chunk_text(text, max_chars, overlap_chars)) {
    // Checks that the window points into the caller's text, not into a copy, before copying it for
    // comparison.
    EXPECT_EQ(chunk.text.data(), text.data() + chunk.offset) << "a window is a view";
    windows.emplace_back(std::string(chunk.text), chunk.offset);
  }
  return windows;
}

// Text of `length` bytes of 'x' with the given bytes placed.
std::string text_with(std::size_t length, std::vector<std::pair<std::size_t, char>> placed) {
  std::string text(length, 'x');
  for (auto [pos, byte] : placed) text[pos] = byte;
  return text;
}

TEST(ChunkText, SizesAtTheLimit) {
  // Empty text gives no window, and a text exactly max_chars long fits one window whatever the
  // overlap.
  EXPECT_TRUE(chunk_text("", 10, 2).empty());
  EXPECT_EQ(windows_of("abcdefghij", 10, 2), (Windows{{"abcdefghij", 0}}));
  EXPECT_EQ(windows_of("abcdefghijk", 10, 0), (Windows{{"abcdefghij", 0}, {"k", 10}}));
  // A zero size behaves as one byte.
  EXPECT_EQ(windows_of("abc", 0, 0), (Windows{{"a", 0}, {"b", 1}, {"c", 2}}));
}

TEST(ChunkText, OverlapIsCappedAtHalfTheSize) {
  const std::string text(20, 'a');
  // Overlap 8 is capped at 5, half of 10, so it gives the same windows at 0, 5 and 10 as overlap
  // 5.
  const Windows halves{{text.substr(0, 10), 0}, {text.substr(5, 10), 5}, {text.substr(10), 10}};
  EXPECT_EQ(windows_of(text, 10, 5), halves);
  EXPECT_EQ(windows_of(text, 10, 8), halves);
  EXPECT_EQ(windows_of(text, 10, 0), (Windows{{text.substr(0, 10), 0}, {text.substr(10), 10}}));
}

TEST(ChunkText, CutsAfterTheLastLineFeedElseSpaceOfTheLastQuarter) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, char>> placed;
    std::size_t first_cut;
  };
  // Windows of 100 over 200 bytes: the last quarter is bytes 75 to 99 and the cut falls just after
  // the chosen byte, so a line feed at 80 gives a first window of 81; with no line feed or space
  // there, the cut is the hard limit of 100.
  const Case cases[] = {
      {"line feed inside the last quarter", {{80, '\n'}}, 81},
      {"line feed before the last quarter", {{60, '\n'}}, 100},
      {"line feed wins over a later space", {{80, '\n'}, {90, ' '}}, 81},
      {"last of two spaces", {{76, ' '}, {90, ' '}}, 91},
      {"space at the quarter's first byte", {{75, ' '}}, 76},
      {"space just before the quarter", {{74, ' '}}, 100},
      {"tabs and carriage returns do not count", {{80, '\t'}, {85, '\r'}}, 100},
  };
  for (const Case& c : cases) {
    const std::string text = text_with(200, c.placed);
    const auto chunks = chunk_text(text, 100, 0);
    ASSERT_GE(chunks.size(), 2u) << c.name;
    EXPECT_EQ(chunks[0].text.size(), c.first_cut) << c.name;
    EXPECT_EQ(chunks[1].offset, c.first_cut) << c.name;
  }
}

TEST(ChunkText, NeverSplitsACharacter) {
  // A three-byte character over bytes 9 to 11: the first window stops before it.
  const std::string text = "aaaaaaaaa\u20acbbbbbbbbb";
  // The second window starts at 9 and holds the character and seven b's, 10 bytes, leaving the
  // last two b's from offset 19.
  EXPECT_EQ(windows_of(text, 10, 0), (Windows{{"aaaaaaaaa", 0}, {"\u20acbbbbbbb", 9}, {"bb", 19}}));
  // The next start steps back to a character boundary too, so windows share a byte more.
  const std::string e3 = "\u00e9\u00e9\u00e9";
  // Each e3 is three 2-byte characters and overlap 3 is already half of 6: after [0,6) the start 6
  // - 3 = 3 falls inside a character and steps back to 2, giving [2,8), then 5 steps back to 4 and
  // 7 to 6, so four windows reach the end at 12.
  EXPECT_EQ(windows_of(e3 + e3, 6, 3), (Windows{{e3, 0}, {e3, 2}, {e3, 4}, {e3, 6}}));
}

TEST(ChunkText, TinySizesTakeOneWholeCharacterAtATime) {
  const std::string text = "\u00e9\u20ac\U0001F600\u00e9";  // 2, 3, 4 and 2 bytes
  const Windows one_by_one{{"\u00e9", 0}, {"\u20ac", 2}, {"\U0001F600", 5}, {"\u00e9", 9}};
  // Sizes below a character's width still take the whole character, and the overlap never makes a
  // window repeat one.
  for (std::size_t max : {1, 2, 3}) {
    for (std::size_t overlap : {0, 1}) {
      EXPECT_EQ(windows_of(text, max, overlap), one_by_one) << max << " " << overlap;
    }
  }
}

// Properties that hold for any text: coverage, order, bounds, boundaries and overlap.
TEST(ChunkText, WindowsCoverTheTextInOrder) {
  const std::string alphabet[] = {"a", "b", " ", "\n", "\t", "\u00e9", "\u20ac", "\U0001F600"};
  std::mt19937 random(20240611);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int characters = std::uniform_int_distribution(0, 120)(random);
    for (int i = 0; i < characters; ++i) text += alphabet[random() % std::size(alphabet)];
    const std::size_t max = std::uniform_int_distribution(0, 40)(random);
    const std::size_t overlap = std::uniform_int_distribution(0, 30)(random);
    const auto chunks = chunk_text(text, max, overlap);
    SCOPED_TRACE(testing::Message()
                 << "round " << round << " max " << max << " overlap " << overlap);
    if (text.empty()) {
      EXPECT_TRUE(chunks.empty());
      continue;
    }
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().offset, 0u);
    EXPECT_EQ(chunks.back().offset + chunks.back().text.size(), text.size());
    const auto on_boundary = [&](std::size_t pos) {
      // A byte of the form 10xxxxxx continues a UTF-8 character; any other byte, or the end, is a
      // boundary.
      return pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
    };
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      const std::size_t start = chunks[i].offset;
      const std::size_t end = start + chunks[i].text.size();
      EXPECT_TRUE(on_boundary(start) && on_boundary(end));
      // A window may pass the size only to hold one whole character, at most 4 bytes.
      EXPECT_TRUE(end - start <= std::max<std::size_t>(max, 1) || end - start <= 4);
      if (i == 0) continue;
      const std::size_t previous_end = chunks[i - 1].offset + chunks[i - 1].text.size();
      EXPECT_GT(start, chunks[i - 1].offset);
      EXPECT_LE(start, previous_end);
      // The expected overlap is the one asked for, capped at half the size, with a size of 0 read
      // as 1.
      const std::size_t wanted = std::min(overlap, std::max<std::size_t>(max, 1) / 2);
      // The overlap is demanded only when stepping back by it leaves more than one character's
      // room after the previous start; a shorter window must still move forward, so its overlap
      // can be smaller.
      if (previous_end > wanted && previous_end - wanted > chunks[i - 1].offset + 3) {
        EXPECT_GE(previous_end - start, wanted);
      }
    }
  }
}

}  // namespace
}  // namespace tavel
