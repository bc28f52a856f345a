// The heap policy must change what glibc does, not only compile: a policy built to nothing (a
// preprocessor test that cannot see the C library) leaves every one of these checks failing. Read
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

// 24 MiB: above glibc's first mapping threshold (128 KiB) and under its largest (32 MiB), which a
// released mapped block of that size would raise the threshold to, were the policy not applied.
constexpr std::size_t kLargeBlock = std::size_t{24} << 20;

TEST(HeapPolicy, LargeBlocksComeFromTheHeapAndStayInItOnceReleased) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the policy only concerns glibc";
#endif
  if (kSanitizedHeap) GTEST_SKIP() << "the sanitizer's allocator serves the memory";
  keep_heap_between_runs();

  const struct mallinfo2 before = mallinfo2();
  const Allocated large = allocate(kLargeBlock);
  EXPECT_EQ(large.heap.hblks, before.hblks) << "a large block was mapped afresh";
  EXPECT_GE(large.heap.arena, kLargeBlock) << "the heap does not hold the large block";

  free(large.block);
  const struct mallinfo2 released = mallinfo2();
  EXPECT_EQ(released.arena, large.heap.arena) << "the released block went back to the kernel";
  EXPECT_GE(released.fordblks, kLargeBlock) << "the heap does not keep the released block";
}

}  // namespace
}  // namespace tavel
