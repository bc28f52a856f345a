#include "tavel/heap_policy.h"

// Tested for the settings themselves: a test of __GLIBC__ here, before any C library header, would
// always be false, and the policy would compile to nothing.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace tavel {

void keep_heap_between_runs() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // glibc's largest mapping threshold on 64-bit systems; fixing it also stops the dynamic one.
  constexpr int kLargestHeapBlock = 32 << 20;
  // Freed memory kept at the top of the heap: a 10 MB paste's whole run fits under it.
  constexpr int kKeptFreeMemory = 128 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
#endif
}

}  // namespace tavel
