// The heap policy must change what glibc does, not only compile: a policy built to nothing (a
// preprocessor test that cannot see the C library) fails every check of the first test. Read
// back through mallinfo2, which reports the heap's size and its mapped blocks. The sanitizers
// serve memory from their own allocator, whose heap glibc does not see.
#include "tavel/heap_policy.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstddef>

namespace tavel {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif
#else
constexpr bool kSanitizedHeap = false;
#endif

// Kept out of the optimiser's sight, so that an allocation and its release both happen.
void* volatile g_block = nullptr;

// A block of `bytes`, written at its ends, and what the heap looked like with it allocated.
struct Allocated {
  void* block;
  struct mallinfo2 heap;
};

Allocated allocate(std::size_t bytes) {
  auto* block = static_cast<char*>(malloc(bytes));
  block[0] = 1;
  block[bytes - 1] = 1;
  g_block = block;
  return {block, mallinfo2()};
}

// Blocks glibc would otherwise map afresh: 24 MiB, above its first mapping threshold (128 KiB)
// and under its largest (32 MiB), which a released mapped block of that size would raise the
// threshold to; 48 MiB, above what any setting of the threshold allows.
constexpr std::size_t kLargeBlocks[] = {std::size_t{24} << 20, std::size_t{48} << 20};

class HeapPolicy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitizedHeap) GTEST_SKIP() << "the sanitizer's allocator serves the memory";
    keep_heap_between_runs();
  }
};

TEST_F(HeapPolicy, LargeBlocksComeFromTheHeapAndStayInItOnceReleased) {
  for (const std::size_t bytes : kLargeBlocks) {
    const struct mallinfo2 before = mallinfo2();
    const Allocated large = allocate(bytes);
    EXPECT_EQ(large.heap.hblks, before.hblks) << bytes << " bytes mapped afresh";
    EXPECT_GE(large.heap.arena, bytes) << "the heap does not hold " << bytes << " bytes";

    free(large.block);
    const struct mallinfo2 released = mallinfo2();
    EXPECT_EQ(released.arena, large.heap.arena) << bytes << " bytes went back to the kernel";
    EXPECT_GE(released.fordblks, bytes) << "the heap does not keep " << bytes << " bytes";
  }
}

// What the heap keeps is bounded: past kKeptFreeHeapBytes, the freed top goes back.
TEST_F(HeapPolicy, FreedMemoryBeyondTheBoundGoesBackToTheKernel) {
  const struct mallinfo2 before = mallinfo2();
  const Allocated huge = allocate(kKeptFreeHeapBytes + kLargeBlocks[0]);
  EXPECT_EQ(huge.heap.hblks, before.hblks) << "the block was mapped afresh";

  free(huge.block);
  EXPECT_LT(mallinfo2().arena, before.arena + kLargeBlocks[0]) << "the heap kept the block";
}

}  // namespace
}  // namespace tavel
