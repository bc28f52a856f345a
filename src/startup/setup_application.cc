/*
 * Builds the application state from the per-user settings file at start, then registers the
 * configured global shortcut.
 */
#include "startup/setup_application.h"

#include <memory>
#include <utility>

#include "settings/settings_toml_reader.h"
#include "shell/fault.h"
#include "startup/config_dir.h"
#include "startup/global_shortcut.h"
#include "startup/startup_settings.h"
#include "state/app_state.h"
#include "tavel/session.h"

namespace tavel {

Result<Unit, std::string> setup_application(shell::App& app) {
  auto config_dir = user_config_dir();
  if (!config_dir) return fail("répertoire de configuration introuvable : " + config_dir.error());
  const std::string path = settings_path(config_dir.value(), app.manifest().identifier);
  StartupSettings loaded = load_startup_settings(path);

  // The chosen settings were validated or are the defaults, so the session accepts them.
  auto session = create_session(clone_settings(loaded.settings));
  if (!session) shell::fatal("session refused the start-up settings");
  // The settings are cloned because the session takes its own copy while the original moves into
  // the state.
  auto state = std::make_unique<SharedAppState>(
      std::move(session.value()), std::move(loaded.settings), path, std::move(loaded.load_warning));
  // The shortcut is copied out under the state's lock before the state is moved into the managed
  // state.
  std::string shortcut = lock_app_state(*state)->settings.global_shortcut;
  app.state().manage(std::move(state));

  register_global_shortcut(app, shortcut);
  return Unit{};
}

}  // namespace tavel
