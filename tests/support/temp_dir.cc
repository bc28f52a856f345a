/*
 * Creates a uniquely named directory with mkdtemp and removes it recursively on destruction.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <string>

namespace tavel::test_support {

TempDir::TempDir(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp rewrites the six X's in the buffer, which is then kept as the path; failure aborts the
  // program.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Removal errors are discarded so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tavel::test_support
