/*
 * Creates, reconfigures and resets a session, and keeps the mapping's base domain equal to the
 * configuration's. A configuration is validated before anything is changed, so one that fails
 * leaves the session as it was. A new base domain discards the mapping and starts a new one, while
 * an unchanged domain keeps it.
 */
#include "tavel/session.h"

#include <utility>

namespace tavel {
namespace {

// A new mapping under the configuration's base domain.
void restart_mapping(SessionMapping& mapping, const std::string& base_domain) {
  reset_mapping(mapping);
  mapping.base_domain = base_domain;
}

}  // namespace

Result<Session, CoreError> create_session(TavelConfig config) {
  if (auto valid = validate_config(config); !valid) return fail(std::move(valid.error()));
  Session session;
  session.config = std::move(config);
  session.session_mapping.base_domain = session.config.substitutes.base_domain;
  return session;
}

Result<Unit, CoreError> set_config(Session& session, TavelConfig config) {
  if (auto valid = validate_config(config); !valid) return fail(std::move(valid.error()));
  // Compared and applied before config is moved into the session, while both base domains can
  // still be read.
  if (config.substitutes.base_domain != session.config.substitutes.base_domain)
    restart_mapping(session.session_mapping, config.substitutes.base_domain);
  session.config = std::move(config);
  return Unit{};
}

void reset_session(Session& session) {
  restart_mapping(session.session_mapping, session.config.substitutes.base_domain);
  clear_reveal_table(session);
  session.excluded_values.clear();
}

void clear_reveal_table(Session& session) { session.reveal_table.clear(); }

}  // namespace tavel
