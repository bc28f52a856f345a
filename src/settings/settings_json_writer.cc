/*
 * Serialises the record as compact JSON by appending to a caller's string. JsonObject writes its
 * opening brace in its constructor and its closing brace in its destructor, so every nested object
 * lives in its own block that ends before the parent's next member starts. Members come out in
 * call order. Keys and strings pass through the JSON escape table, and floats use the shortest
 * round-trip text of their own width.
 */
#include "settings/float_text.h"
#include "settings/settings_json.h"
#include "settings/string_escapes.h"

namespace tavel {
namespace {

// Used for keys and values alike, so quotes, backslashes and control characters in either are
// escaped the same way.
void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  append_escaped(text, kJsonEscapes, out);
  out += '"';
}

// Writes one object's members, separated by commas; members are written in call order.
class JsonObject {
 public:
  // Holds the sink by reference: the string must outlive the object, and nothing else may append
  // to it while the object is open.
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  // The closing brace is written at destruction, which is why each nested object sits in a scoped
  // block in settings_to_json.
  ~JsonObject() { out_ += '}'; }
  // A copy would write a second closing brace.
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // Starts a member; its value is appended to the returned sink.
  std::string& member(std::string_view key) {
    // first_ puts a comma before every member except the first, so an object with no members
    // prints as {}.
    if (!first_) out_ += ',';
    first_ = false;
    append_json_string(key, out_);
    out_ += ':';
    // Returns the shared sink itself. The caller must append exactly one JSON value to it before
    // the next member is started.
    return out_;
  }

  void string(std::string_view key, std::string_view value) {
    append_json_string(value, member(key));
  }
  void boolean(std::string_view key, bool value) { member(key) += value ? "true" : "false"; }
  // Takes uint64_t, so size_t and 32-bit fields are widened and printed in plain decimal.
  void integer(std::string_view key, std::uint64_t value) { member(key) += std::to_string(value); }

  template <typename Strings>
  void strings(std::string_view key, const Strings& values) {
    std::string& out = member(key);
    out += '[';
    bool first = true;
    // Elements are visited in the container's iteration order; for the unordered allow-list set
    // this is the set's own order.
    for (const std::string& value : values) {
      if (!first) out += ',';
      first = false;
      append_json_string(value, out);
    }
    out += ']';
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// The term's object closes when this function returns.
void write_term(const DictionaryTerm& term, std::string& out) {
  JsonObject object(out);
  object.string("value", term.value);
  object.string("entity_type",
                entity_kind_label(term.entity_type));  // a secret's name may need escapes
  object.strings("aliases", term.aliases);
}

}  // namespace

void settings_to_json(const TavelConfig& config, std::string& sink) {
  JsonObject root(sink);
  root.string("mode", detection_mode_name(config.mode));
  {
    const DeterministicToggles& toggles = config.deterministic;
    // The child object opens its brace right after the "deterministic": key.
    JsonObject object(root.member("deterministic"));
    object.boolean("patterns", toggles.patterns);
    object.boolean("secrets", toggles.secrets);
    object.boolean("structured", toggles.structured);
    object.boolean("entropy", toggles.entropy);
    object.boolean("dictionary", toggles.dictionary);
  }
  {
    JsonObject object(root.member("entropy"));
    // The entropy threshold is a double, so it uses the 64-bit shortest text.
    object.member("threshold") += json_float_text(config.entropy.threshold);
    object.integer("min_length", config.entropy.min_length);
  }
  {
    JsonObject object(root.member("substitutes"));
    object.string("base_domain", config.substitutes.base_domain);
  }
  {
    const Allowlist& allowlist = config.allowlist;
    JsonObject object(root.member("allowlist"));
    object.strings("exact", allowlist.exact);
    object.strings("domain_suffixes", allowlist.domain_suffixes);
    object.strings("domains", allowlist.domains);
    object.boolean("allow_documentation_ranges", allowlist.allow_documentation_ranges);
  }
  {
    std::string& out = root.member("dictionary");
    out += '[';
    for (const DictionaryTerm& term : config.dictionary) {
      // Comparing addresses with the first element skips the comma before it. This works because
      // the loop binds references to the vector's own elements, and an empty dictionary never
      // reaches front().
      if (&term != &config.dictionary.front()) out += ',';
      write_term(term, out);
    }
    out += ']';
  }
  {
    JsonObject object(root.member("ollama"));
    object.string("url", config.ollama.url);
    object.string("model", config.ollama.model);
    object.integer("timeout_ms", config.ollama.timeout_ms);
    object.integer("max_retries", config.ollama.max_retries);
  }
  {
    JsonObject object(root.member("gliner"));
    object.string("model_dir", config.gliner.model_dir);
    // This uses the float overload, so a stored 0.3 prints as 0.3 and not as its 64-bit widening.
    object.member("threshold") += json_float_text(config.gliner.threshold);
    object.integer("timeout_ms", config.gliner.timeout_ms);
    object.strings("labels", config.gliner.labels);
  }
  {
    JsonObject object(root.member("chunks"));
    object.integer("max_chars", config.chunks.max_chars);
    object.integer("overlap_chars", config.chunks.overlap_chars);
  }
  // These last two members sit directly on the root, after every nested object has closed.
  root.integer("clipboard_clear_seconds", config.clipboard_clear_seconds);
  root.string("global_shortcut", config.global_shortcut);
}

}  // namespace tavel
