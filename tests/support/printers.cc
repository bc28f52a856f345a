/*
 * Each PrintTo writes a readable form for GoogleTest: a code then its text in quotes, or a
 * candidate's detector, kind label, half-open range [start, end) and confidence.
 */
#include "printers.h"

namespace tavel {

void PrintTo(const CoreError& error, std::ostream* out) {
  *out << core_error_code(error) << " \"" << core_error_text(error) << "\"";
}

void PrintTo(const Alert& alert, std::ostream* out) {
  *out << alert_code_name(alert.code) << " \"" << alert.message << "\"";
}

void PrintTo(const Candidate& candidate, std::ostream* out) {
  *out << candidate.detector << " " << entity_kind_label(candidate.kind) << " [" << candidate.start
       << ", " << candidate.end << ") " << candidate.confidence;
}

}  // namespace tavel
