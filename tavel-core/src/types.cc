/*
 * Maps entity kinds to and from their text labels, where a secret kind appends its interned name
 * to the SECRET_ label. It also names run statuses, alert codes and core errors. Each error is
 * rendered in three forms: a stable code, a French message for users, and a struct-like diagnostic
 * whose fields are quoted.
 */
#include "tavel/types.h"

#include <array>

#include "intern.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// Indexed by the kind's index, so the order must follow KindTag. The secret entry is only a
// prefix; the secret's name is appended to it.
constexpr std::array<std::string_view, kKindCount> kLabels = {
    "IPV4",         "IPV6",   "CIDR",         "DOMAIN",   "HOSTNAME", "URL",
    "EMAIL",        "MAC",    "SECRET_",      "PASSWORD", "USERNAME", "CONNECTION_STRING",
    "HIGH_ENTROPY", "PERSON", "ORGANIZATION", "PROJECT",  "PHONE",    "PATH_USER",
    "UUID",
};

constexpr std::string_view kSecretPrefix = "SECRET_";

}  // namespace

EntityKind EntityKind::secret(std::string_view name) {
  EntityKind kind(KindTag::kSecret);
  // No name is the empty name, as for the bare tag.
  if (name.empty()) return kind;
  // Kinds in other static records stay valid to the very end.
  kind.secret_name_ = &intern(name);
  return kind;
}

// For example, a secret kind named API_KEY writes SECRET_API_KEY, and the bare secret tag writes
// SECRET_ alone.
void write_entity_kind_label(const EntityKind& kind, std::string& sink) {
  sink += kLabels[kind.index()];
  if (kind.is_secret()) sink += kind.secret_name();
}

std::string entity_kind_label(const EntityKind& kind) {
  std::string label;
  write_entity_kind_label(kind, label);
  return label;
}

// Trims Unicode white space and upper-cases ASCII, so " ipv4 " parses as IPV4. The loop skips the
// SECRET_ entry, so a bare "secret_" fails; "secret_token" becomes a secret kind named TOKEN. On
// failure, the untrimmed input is returned.
Result<EntityKind, std::string> parse_entity_kind(std::string_view text) {
  const std::string upper = ascii_upper(trim_unicode_white_space(text));
  for (int i = 0; i < kKindCount; ++i) {
    if (static_cast<KindTag>(i) != KindTag::kSecret && upper == kLabels[i]) {
      return EntityKind(static_cast<KindTag>(i));
    }
  }
  // ORG is accepted as an alias and parses to the same kind as ORGANIZATION.
  if (upper == "ORG") return EntityKind(KindTag::kOrganization);
  if (upper.size() > kSecretPrefix.size() && upper.starts_with(kSecretPrefix)) {
    return EntityKind::secret(upper.substr(kSecretPrefix.size()));
  }
  return fail(std::string(text));
}

// The return after the switch handles a value outside the enumerators and maps it to "failed"; the
// two functions below fall back the same way.
std::string_view run_status_name(RunStatus status) {
  switch (status) {
    case RunStatus::kComplete:
      return "complete";
    case RunStatus::kPartial:
      return "partial";
    case RunStatus::kFailed:
      return "failed";
  }
  return "failed";
}

std::string_view alert_code_name(AlertCode code) {
  switch (code) {
    case AlertCode::kVerifySurvivor:
      return "VERIFY_SURVIVOR";
    case AlertCode::kModelTimeout:
      return "MODEL_TIMEOUT";
    case AlertCode::kModelInvalidJson:
      return "MODEL_INVALID_JSON";
    case AlertCode::kModelUnknownValue:
      return "MODEL_UNKNOWN_VALUE";
    case AlertCode::kModelUnknownType:
      return "MODEL_UNKNOWN_TYPE";
    case AlertCode::kDetectorFallback:
      return "DETECTOR_FALLBACK";
    case AlertCode::kCancelled:
      return "CANCELLED";
  }
  return "CANCELLED";
}

std::string_view core_error_code(const CoreError& error) {
  using V = CoreError::Variant;
  switch (error.variant) {
    case V::kInvalidRule:
      return "INVALID_RULE";
    case V::kInvalidConfig:
      return "INVALID_CONFIG";
    case V::kNonLoopbackUrl:
      return "NON_LOOPBACK_URL";
    case V::kDetectorUnavailable:
      return "DETECTOR_UNAVAILABLE";
    case V::kDetectorFailed:
      return "DETECTOR_FAILED";
    case V::kIo:
      return "IO_ERROR";
  }
  return "IO_ERROR";
}

// Appends to sink rather than replacing it. first and second carry each variant's fields, for
// example the file and the message of an invalid rule.
void core_error_message(const CoreError& error, std::string& sink) {
  using V = CoreError::Variant;
  switch (error.variant) {
    case V::kInvalidRule:
      sink += "règle invalide dans " + error.first + " : " + error.second;
      return;
    case V::kInvalidConfig:
      sink += "configuration invalide : " + error.first;
      return;
    case V::kNonLoopbackUrl:
      sink += "URL de détecteur refusée : seul le loopback est autorisé (" + error.first + ")";
      return;
    case V::kDetectorUnavailable:
      sink += "détecteur " + error.first + " indisponible : " + error.second;
      return;
    case V::kDetectorFailed:
      sink += "détecteur " + error.first + " en échec : " + error.second;
      return;
    case V::kIo:
      sink += "erreur d'entrée/sortie : " + error.first;
      return;
  }
}

std::string core_error_text(const CoreError& error) {
  std::string text;
  core_error_message(error, text);
  return text;
}

// Produces, for example, DetectorFailed { detector: …, reason: … } or Io(…), with each field
// passed through append_quoted.
std::string core_error_diagnostic(const CoreError& error) {
  using V = CoreError::Variant;
  std::string out;
  // Only the variants with two fields read error.second.
  auto two_fields = [&](std::string_view name, std::string_view a, std::string_view b) {
    out += name;
    out += " { ";
    out += a;
    out += ": ";
    append_quoted(error.first, out);
    out += ", ";
    out += b;
    out += ": ";
    append_quoted(error.second, out);
    out += " }";
  };
  auto one_field = [&](std::string_view name) {
    out += name;
    out += '(';
    append_quoted(error.first, out);
    out += ')';
  };
  switch (error.variant) {
    case V::kInvalidRule:
      two_fields("InvalidRule", "file", "message");
      break;
    case V::kInvalidConfig:
      one_field("InvalidConfig");
      break;
    case V::kNonLoopbackUrl:
      one_field("NonLoopbackUrl");
      break;
    case V::kDetectorUnavailable:
      two_fields("DetectorUnavailable", "detector", "reason");
      break;
    case V::kDetectorFailed:
      two_fields("DetectorFailed", "detector", "reason");
      break;
    case V::kIo:
      one_field("Io");
      break;
  }
  return out;
}

}  // namespace tavel
