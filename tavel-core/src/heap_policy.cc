#include "tavel/heap_policy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavel {

void keep_heap_between_runs() {
#if defined(__GLIBC__)
  // glibc's largest mapping threshold on 64-bit systems; fixing it also stops the dynamic one.
  constexpr int kLargestHeapBlock = 32 << 20;
  // Freed memory kept at the top of the heap: a 10 MB paste's whole run fits under it.
  constexpr int kKeptFreeMemory = 128 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
#endif
}

}  // namespace tavel
