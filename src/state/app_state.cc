/*
 * Builds the shared state from its four parts; the destructor body runs before any member is
 * released, so the reveal table and the mapping are wiped first.
 */
#include "state/app_state.h"

#include <cassert>

namespace tavel {

AppState::AppState(Session session_in, TavelConfig settings_in,
                   std::filesystem::path settings_path_in,
                   std::optional<std::string> load_warning_in)
    : session(std::move(session_in)),
      settings(std::move(settings_in)),
      settings_path(std::move(settings_path_in)),
      load_warning(std::move(load_warning_in)) {}

AppState::~AppState() {
  clear_reveal_table(session);
  reset_mapping(session.session_mapping);
}

const BackendSelection& AppState::current_selection() const {
  if (cached_selection) return cached_selection->selection;
  // Reached with neither slot filled only when no selection was made, that is,
  // ensure_backend_selection was not called first.
  assert(fallback_selection.has_value());
  return *fallback_selection;
}

}  // namespace tavel
