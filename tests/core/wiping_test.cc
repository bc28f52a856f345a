// The session's originals and substitutes must be zeroed before their memory goes back to the
// allocator. This test replaces the global operator new/delete: while a watch is on, every block
// freed through operator delete is searched for the watched original, so any path that releases
// a table text without wiping it (a reset, a cleared or grown table, a table moved over, the
// session's own release) shows up, whatever container or string type sits in between.
#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render.h"
#include "tavel/session.h"
#include "tavel/wiped_string.h"
#include "tavel/wiped_table.h"
#include "tavel/wiping_allocator.h"

namespace {

std::atomic<bool> g_watching{false};
std::string_view g_watched;
std::atomic<int> g_unwiped_blocks{0};

void inspect_freed_block(void* block) {
  if (block == nullptr || !g_watching.load(std::memory_order_relaxed)) return;
  const std::size_t size = malloc_usable_size(block);
  if (memmem(block, size, g_watched.data(), g_watched.size()) != nullptr) ++g_unwiped_blocks;
}

}  // namespace

// Out of line: inlined into a caller, GCC 12 at -O3 sees malloc paired with operator delete, or
// operator new with free, and warns of a mismatch (-Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
  inspect_freed_block(block);
  std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
  inspect_freed_block(block);
  std::free(block);
}

namespace tavel {
namespace {

// Counts the freed blocks that still hold `original` while it lives.
class FreedMemoryWatch {
 public:
  explicit FreedMemoryWatch(std::string_view original) {
    g_watched = original;
    g_unwiped_blocks = 0;
    g_watching = true;
  }
  ~FreedMemoryWatch() { g_watching = false; }
  int unwiped_blocks() const { return g_unwiped_blocks; }
};

// Originals that never live in a std::string of the test itself: one short enough for a
// small-string buffer, one that needs the heap.
constexpr char kShortText[] = "pw Kq7!vZ end";
constexpr std::string_view kShortOriginal(kShortText + 3, 6);
constexpr char kLongText[] = "pw Kq7!vZ-an-original-longer-than-any-inline-buffer end";
constexpr std::string_view kLongOriginal(kLongText + 3, 48);

TEST(FreedMemoryWatch, CatchesAPlainStringTable) {
  for (std::string_view original : {kShortOriginal, kLongOriginal}) {
    FreedMemoryWatch watch(original);
    { std::unordered_map<std::string, std::string> plain{{"e1", std::string(original)}}; }
    EXPECT_GT(watch.unwiped_blocks(), 0) << original.size();
  }
}

TEST(WipedString, WipesOnDestructionAssignmentAndMove) {
  for (std::string_view original : {kShortOriginal, kLongOriginal}) {
    FreedMemoryWatch watch(original);
    {
      WipedString a(original);
      WipedString b = a;
      b = WipedString("other");
      WipedString c = std::move(a);
      EXPECT_TRUE(a.empty());
      EXPECT_EQ(c, original);
      std::vector<WipedString> grown;
      for (int i = 0; i < 100; ++i) grown.push_back(c);  // reallocations move, never leave copies
    }
    EXPECT_EQ(watch.unwiped_blocks(), 0) << original.size();
  }
}

struct ReleasePath {
  const char* name;
  void (*release)(std::optional<Session>& session);
};

const ReleasePath kReleasePaths[] = {
    {"reset_mapping", [](std::optional<Session>& s) { reset_mapping(s->session_mapping); }},
    {"reset_session", [](std::optional<Session>& s) { reset_session(*s); }},
    {"clear_reveal_table + reset_mapping",
     [](std::optional<Session>& s) {
       clear_reveal_table(*s);
       reset_mapping(s->session_mapping);
     }},
    {"set_config with a new base domain",
     [](std::optional<Session>& s) {
       TavelConfig config = s->config;
       config.substitutes.base_domain = "other";
       ASSERT_TRUE(set_config(*s, config).ok());
       clear_reveal_table(*s);
     }},
    {"each table cleared",
     [](std::optional<Session>& s) {
       s->session_mapping.forward_table.clear();
       s->session_mapping.reverse_table.clear();
       s->reveal_table.clear();
     }},
    {"tables moved over",
     [](std::optional<Session>& s) {
       s->session_mapping.forward_table = ForwardTable();
       s->session_mapping.reverse_table = WipedTable();
       s->reveal_table = WipedTable();
     }},
    {"session released", [](std::optional<Session>& s) { s.reset(); }},
};

TEST(SessionWiping, EveryReleasePathWipesTheOriginals) {
  for (const auto& [text, original] : {std::pair{std::string_view(kShortText), kShortOriginal},
                                       std::pair{std::string_view(kLongText), kLongOriginal}}) {
    for (const ReleasePath& path : kReleasePaths) {
      FreedMemoryWatch watch(original);
      auto created = create_session(default_config());
      std::optional<Session> session(std::move(created.value()));
      const Candidate candidate{"structured:password", KindTag::kPassword, 3, 3 + original.size(),
                                1.0f};
      render_substitutes(session->session_mapping, text, {&candidate, 1});
      session->reveal_table.try_emplace("e1", original);
      ASSERT_EQ(session->session_mapping.reverse_table.size(), 1u);
      path.release(session);
      EXPECT_EQ(watch.unwiped_blocks(), 0) << path.name << ", " << original.size() << " bytes";
    }
  }
}

// Each way a table's texts can be released on their own, the table holding the original in both
// key and value.
struct TableReleasePath {
  const char* name;
  void (*release)(std::optional<WipedTable>& table, std::optional<ForwardTable>& forward);
};

// Enough entries for the texts and the index to grow several times.
template <typename Table, typename Add>
void grow(Table& table, Add add) {
  const std::size_t before = table.text_bytes();
  for (int i = 0; i < 3000; ++i) add(table, "key " + std::to_string(i));
  ASSERT_GT(table.text_bytes(), 16 * before);
}

const TableReleasePath kTableReleasePaths[] = {
    {"growth",
     [](std::optional<WipedTable>& table, std::optional<ForwardTable>& forward) {
       grow(*table, [](WipedTable& t, const std::string& key) { t.try_emplace(key, "v"); });
       grow(*forward,
            [](ForwardTable& t, const std::string& key) { t.try_emplace("LABEL", key, "v"); });
     }},
    {"clear",
     [](std::optional<WipedTable>& table, std::optional<ForwardTable>& forward) {
       table->clear();
       forward->clear();
     }},
    {"spare room given back",
     [](std::optional<WipedTable>& table, std::optional<ForwardTable>& forward) {
       table->reserve(100, 4096);
       table->give_back_spare_room();
       forward->reserve(100, 4096);
       forward->give_back_spare_room();
     }},
    {"moved over by a table with entries",
     [](std::optional<WipedTable>& table, std::optional<ForwardTable>& forward) {
       WipedTable other_table;
       other_table.try_emplace("other", "x");
       *table = std::move(other_table);
       ForwardTable other_forward;
       other_forward.try_emplace("LABEL", "other", "x");
       *forward = std::move(other_forward);
     }},
    {"destroyed",
     [](std::optional<WipedTable>& table, std::optional<ForwardTable>& forward) {
       table.reset();
       forward.reset();
     }},
};

TEST(WipedTableWiping, EveryReleasePathWipesTheTexts) {
  for (std::string_view original : {kShortOriginal, kLongOriginal}) {
    for (const TableReleasePath& path : kTableReleasePaths) {
      FreedMemoryWatch watch(original);
      std::optional<WipedTable> table(std::in_place);
      std::optional<ForwardTable> forward(std::in_place);
      table->try_emplace(original, original);
      forward->try_emplace(original, original, original);
      path.release(table, forward);
      EXPECT_EQ(watch.unwiped_blocks(), 0) << path.name << ", " << original.size() << " bytes";
    }
  }
}

// The substitute trie keeps bytes of substitutes in vectors with this allocator.
TEST(WipingAllocator, VectorsAreWipedWhenTheyGrowShrinkAndDie) {
  for (std::string_view original : {kShortOriginal, kLongOriginal}) {
    FreedMemoryWatch watch(original);
    {
      std::vector<char, WipingAllocator<char>> bytes(original.begin(), original.end());
      for (int i = 0; i < 1000; ++i) bytes.push_back('x');  // reallocations
      bytes.shrink_to_fit();
      std::vector<char, WipingAllocator<char>> moved_over(original.begin(), original.end());
      moved_over = decltype(moved_over)();
    }
    EXPECT_EQ(watch.unwiped_blocks(), 0) << original.size();
  }
}

}  // namespace
}  // namespace tavel
