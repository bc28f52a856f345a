#include "peak_memory.h"

#include <sys/resource.h>

namespace tavel::bench {

double max_rss_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace tavel::bench
