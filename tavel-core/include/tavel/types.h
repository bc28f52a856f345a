// The small value types every detector, the pipeline and the application share: entity kinds,
// candidates, detector outputs, alerts and the engine's error with its stable code and French text.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/result.h"

namespace tavel {

// The nineteen kinds, in their fixed order: the index is what overlap resolution compares.
enum class KindTag : std::uint8_t {
  kIpv4,
  kIpv6,
  kCidr,
  kDomain,
  kHostname,
  kUrl,
  kEmail,
  kMac,
  kSecret,
  kPassword,
  kUsername,
  kConnectionString,
  kHighEntropy,
  kPerson,
  kOrganization,
  kProject,
  kPhone,
  kPathUser,
  kUuid,
};

inline constexpr int kKindCount = 19;

// A kind; a Secret carries the upper-case name its rule gives. Equality: same index and, for
// secrets, byte-equal names. Order: by index, secrets by the byte order of their names.
//
// A secret's name is interned: the kind holds a pointer to the one copy of that name the process
// keeps until it ends, so a kind is two words that copy and compare without touching the name.
// Candidates and entities, a dense paste's largest records, each carry a kind. The names come
// from the rule file, the settings, the page's manual entities and the model's proposals; each
// distinct one is kept once.
struct EntityKind {
  KindTag tag = KindTag::kIpv4;

  EntityKind() = default;
  EntityKind(KindTag t) : tag(t) {}  // NOLINT: a plain tag is a kind
  static EntityKind secret(std::string_view name);

  int index() const { return static_cast<int>(tag); }
  bool is_secret() const { return tag == KindTag::kSecret; }
  // Empty unless the kind is a secret.
  std::string_view secret_name() const {
    return secret_name_ == nullptr ? std::string_view() : std::string_view(*secret_name_);
  }

  // One interned copy per name, so equal names are the same pointer.
  friend bool operator==(const EntityKind& a, const EntityKind& b) {
    return a.tag == b.tag && a.secret_name_ == b.secret_name_;
  }
  friend std::strong_ordering operator<=>(const EntityKind& a, const EntityKind& b) {
    if (a.tag != b.tag) return a.index() <=> b.index();
    if (a.secret_name_ == b.secret_name_) return std::strong_ordering::equal;
    int c = a.secret_name().compare(b.secret_name());
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  }

 private:
  const std::string* secret_name_ = nullptr;  // interned; set only for secrets with a name
};

// "IPV4", …, "SECRET_{name}".
std::string entity_kind_label(const EntityKind& kind);
void write_entity_kind_label(const EntityKind& kind, std::string& sink);

// Trims Unicode white space, upper-cases ASCII letters, accepts the eighteen plain labels, "ORG"
// and "SECRET_x". On failure returns the input exactly as received.
Result<EntityKind, std::string> parse_entity_kind(std::string_view text);

// One proposed span. Offsets are byte offsets into the text the detector was given, half-open.
// The label views text that lasts until the process ends (a static name, the shared rule set, the
// contextual detector's label, kept process-wide), so it is never copied, and the entities of a run
// view it as well. With its kind interned, a candidate is a plain record that copies without
// allocating.
struct Candidate {
  std::string_view detector;
  EntityKind kind;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  float confidence = 0.0f;
};

// The value a candidate spans in `text`, the text it was found in.
inline std::string_view candidate_value(std::string_view text, const Candidate& candidate) {
  return text.substr(candidate.start, candidate.end - candidate.start);
}

enum class RunStatus : std::uint8_t { kComplete, kPartial, kFailed };
// "complete", "partial", "failed".
std::string_view run_status_name(RunStatus status);

enum class AlertCode : std::uint8_t {
  kVerifySurvivor,
  kModelTimeout,
  kModelInvalidJson,
  kModelUnknownValue,
  kModelUnknownType,
  kDetectorFallback,
  kCancelled,
};
// The upper-case JSON name, "VERIFY_SURVIVOR" and so on.
std::string_view alert_code_name(AlertCode code);

struct Alert {
  std::string message;
  AlertCode code = AlertCode::kVerifySurvivor;

  friend bool operator==(const Alert&, const Alert&) = default;
};

struct DetectorOutput {
  std::vector<Candidate> candidates;
  std::vector<Alert> alerts;
  RunStatus status = RunStatus::kComplete;
};

// The engine's error: a variant tag and at most two owned texts.
struct CoreError {
  enum class Variant : std::uint8_t {
    kInvalidRule,          // file, message
    kInvalidConfig,        // message
    kNonLoopbackUrl,       // refused URL or reason
    kDetectorUnavailable,  // detector, reason
    kDetectorFailed,       // detector, reason
    kIo,                   // description
  };

  Variant variant = Variant::kIo;
  std::string first;
  std::string second;

  static CoreError invalid_rule(std::string file, std::string message) {
    return {Variant::kInvalidRule, std::move(file), std::move(message)};
  }
  static CoreError invalid_config(std::string message) {
    return {Variant::kInvalidConfig, std::move(message), {}};
  }
  static CoreError non_loopback_url(std::string url) {
    return {Variant::kNonLoopbackUrl, std::move(url), {}};
  }
  static CoreError detector_unavailable(std::string detector, std::string reason) {
    return {Variant::kDetectorUnavailable, std::move(detector), std::move(reason)};
  }
  static CoreError detector_failed(std::string detector, std::string reason) {
    return {Variant::kDetectorFailed, std::move(detector), std::move(reason)};
  }
  static CoreError io(std::string description) {
    return {Variant::kIo, std::move(description), {}};
  }

  friend bool operator==(const CoreError&, const CoreError&) = default;
};

// "INVALID_RULE", "INVALID_CONFIG", "NON_LOOPBACK_URL", "DETECTOR_UNAVAILABLE",
// "DETECTOR_FAILED", "IO_ERROR".
std::string_view core_error_code(const CoreError& error);
// Appends the French text to the sink.
void core_error_message(const CoreError& error, std::string& sink);
// The French text as a new string.
std::string core_error_text(const CoreError& error);
// Names the variant and its fields, as `InvalidRule { file: "…", message: "…" }` or
// `InvalidConfig("…")`. Only for the abort message of the embedded rules.
std::string core_error_diagnostic(const CoreError& error);

}  // namespace tavel
