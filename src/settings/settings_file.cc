/*
 * Writes the record in three steps and stops at the first failure: it creates the parent
 * directories, renders the record as TOML, then replaces the file atomically. Operating-system
 * errors get a French prefix naming the path.
 */
#include "settings/settings_file.h"

#include "settings/atomic_file.h"
#include "settings/lossy_utf8.h"
#include "settings/settings_toml_writer.h"

namespace tavel {

Result<Unit, std::string> write_settings_file(const std::filesystem::path& path,
                                              const TavelConfig& config) {
  const std::filesystem::path directory = path.parent_path();
  // A bare file name has an empty parent and is written into the current directory, with nothing
  // to create.
  if (!directory.empty()) {
    Result<Unit, std::string> made = create_directory_chain(directory);
    if (!made) {
      return fail("création de " + lossy_utf8(directory.native()) +
                  " impossible : " + made.error());
    }
  }
  Result<std::string, std::string> text = export_settings_text(config);
  if (!text) return fail(std::move(text.error()));
  Result<Unit, std::string> written = replace_file(path, text.value());
  if (!written) {
    return fail("écriture de " + lossy_utf8(path.native()) + " impossible : " + written.error());
  }
  return Unit{};
}

}  // namespace tavel
