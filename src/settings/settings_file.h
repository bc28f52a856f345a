// The settings file: SETTINGS_FILE_HEADER followed by the record's TOML text, UTF-8, line feeds.
#pragma once

#include <filesystem>
#include <string>

#include "tavel/config.h"
#include "tavel/result.h"

namespace tavel {

// Writes the record to `path`, replacing any previous file atomically (see replace_file). Creates
// the parent directory chain first. Fails, leaving the old file as it was, with one French text:
//   "création de {dir} impossible : {os error}" when the parent directory cannot be created;
//   "sérialisation des réglages impossible : {}" when the record cannot be written as TOML;
//   "écriture de {path} impossible : {os error}" when the file cannot be written.
// Paths are shown with invalid UTF-8 replaced by U+FFFD. Callers validate the record first.
Result<Unit, std::string> write_settings_file(const std::filesystem::path& path,
                                              const TavelConfig& config);

}  // namespace tavel
