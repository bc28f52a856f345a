#include "startup/setup_application.h"

#include "startup/config_dir.h"
#include "startup/global_shortcut.h"
#include "startup/startup_settings.h"

namespace tavel {

Result<Unit, std::string> setup_application(shell::App& app) {
  auto config_dir = user_config_dir();
  if (!config_dir) return fail("répertoire de configuration introuvable : " + config_dir.error());
  const StartupSettings loaded =
      load_startup_settings(settings_path(config_dir.value(), app.manifest().identifier));
  register_global_shortcut(app, loaded.settings.global_shortcut);
  return Unit{};
}

}  // namespace tavel
