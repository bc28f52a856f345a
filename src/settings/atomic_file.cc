#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

namespace tavel {
namespace {

constexpr int kTemporaryNameAttempts = 100;

// Writes everything, resuming after a signal or a partial write.
std::optional<std::string> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    if (written == 0) return "failed to write whole buffer";
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// Through a symbolic link the file it names is replaced, as writing through the link would; a
// dangling link is replaced itself.
std::filesystem::path replaced_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? path : target;
}

// Opens a new file beside `target`, named after it, with the creation mode 0666.
int open_temporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = target;
    temporary.replace_filename("." + target.filename().native() + ".tmp-" +
                               std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string os_error_text(int error_number) {
  return std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

Result<Unit, std::string> create_directory_chain(const std::filesystem::path& directory) {
  if (::mkdir(directory.c_str(), 0777) == 0) return Unit{};
  int error = errno;
  const std::filesystem::path parent = directory.parent_path();
  if (error == ENOENT && !parent.empty() && parent != directory) {
    Result<Unit, std::string> made = create_directory_chain(parent);
    if (!made) return made;
    if (::mkdir(directory.c_str(), 0777) == 0) return Unit{};
    error = errno;
  }
  struct stat status;
  if (::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return Unit{};
  return fail(os_error_text(error));
}

Result<Unit, std::string> replace_file(const std::filesystem::path& path,
                                       std::string_view contents) {
  const std::filesystem::path target = replaced_file(path);
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;

  std::filesystem::path temporary;
  const int fd = open_temporary(target, temporary);
  if (fd < 0) return fail(os_error_text(errno));

  std::optional<std::string> failure;
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) failure = os_error_text(errno);
  if (!failure) failure = write_all(fd, contents);
  // Unlike a write in place, a failed close must not let an incomplete file replace a good one.
  if (::close(fd) != 0 && errno != EINTR && !failure) failure = os_error_text(errno);
  if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0) {
    failure = os_error_text(errno);
  }
  if (failure) {
    ::unlink(temporary.c_str());
    return fail(std::move(*failure));
  }
  return Unit{};
}

}  // namespace tavel
