// File-system steps of the settings writer, with errors as operating-system texts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tavel/result.h"

namespace tavel {

// "{description} (os error {number})", as "Permission denied (os error 13)".
std::string os_error_text(int error_number);

// Creates `directory` and every missing ancestor with permissions 0777 less the process's
// file-creation mask; an existing directory is no error. Fails with the operating-system text.
Result<Unit, std::string> create_directory_chain(const std::filesystem::path& directory);

// Replaces the file's whole content atomically: the content goes to a new temporary file in the
// same directory, which is then renamed over the file, so a reader (or the next start after a
// crash) sees the old content or the new one, never a truncated file. A new file gets 0666 less
// the file-creation mask; an existing one keeps its permissions, and a symbolic link keeps
// pointing at the replaced file. No flush to stable storage is requested. Fails with the
// operating-system text, or "failed to write whole buffer" when a write makes no progress; the
// temporary file is then removed and the old content kept.
Result<Unit, std::string> replace_file(const std::filesystem::path& path,
                                       std::string_view contents);

}  // namespace tavel
