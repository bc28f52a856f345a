/*
 * Builds the fixed French error texts the dispatcher answers for an absent or unreadable argument
 * and for missing application state, by joining the names it is given into set phrases.
 */
#include "commands/command_errors.h"

namespace tavel {

std::string missing_argument_error(std::string_view command, std::string_view key) {
  return "argument « " + std::string(key) + " » manquant pour la commande " + std::string(command);
}

std::string invalid_argument_error(std::string_view command, std::string_view key,
                                   std::string_view message) {
  return "argument « " + std::string(key) + " » invalide pour la commande " + std::string(command) +
         " : " + std::string(message);
}

std::string state_not_managed_error() { return "état de l'application indisponible"; }

}  // namespace tavel
