#include "tavel/heap_policy.h"

// Tested for the settings themselves: a test of __GLIBC__ here, before any C library header, would
// always be false, and the policy would compile to nothing.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace tavel {

void keep_heap_between_runs() {
#if defined(M_MMAP_MAX) && defined(M_TRIM_THRESHOLD)
  // Every block from the heap, however large: glibc would map a block above its threshold (at
  // most 32 MiB) afresh and unmap it on release, so each run over a large paste faulted its
  // largest buffers in again. The main thread's heap still falls back on a mapping should it
  // be unable to grow.
  mallopt(M_MMAP_MAX, 0);
  // Fixed, so glibc no longer moves it as blocks are released.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeapBytes));
#endif
}

}  // namespace tavel
