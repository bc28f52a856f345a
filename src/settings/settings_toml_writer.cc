/*
 * Builds the settings TOML text by appending lines to one string in a fixed order: root keys, then
 * each record's header with its keys, and the dictionary terms as array-of-tables entries.
 * TomlDocument holds that text together with a flag set when any unsigned value exceeds the
 * largest TOML integer. finish() then fails instead of returning the text, so the range is checked
 * once at the end rather than after every write. toml_string picks each string's form, and
 * export_settings_text prepends the file header and wraps the error.
 */
#include "settings/settings_toml_writer.h"

#include <cstdint>
#include <limits>

#include "settings/float_text.h"
#include "settings/string_escapes.h"
#include "settings/value_messages.h"

namespace tavel {
namespace {

// A control byte is one below 0x20 or DEL (0x7F).
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A literal string holds no escapes, so it needs no control character but tab and line feed, no
// run of three quotes that would close it, and no final quote that would merge with the closing
// delimiter.
bool fits_literal_string(std::string_view text) {
  for (unsigned char c : text) {
    if (is_control(c) && c != '\t' && c != '\n') return false;
  }
  // For example, `C:\x'` fails because its last quote would touch the closing delimiter, and
  // `a'''b` fails because its run would close the string early.
  return text.find("'''") == std::string_view::npos && (text.empty() || text.back() != '\'');
}

std::string toml_string(std::string_view text) {
  const bool multi_line = text.find('\n') != std::string_view::npos;
  std::string out;
  // A literal form is tried only when the text holds a backslash, because a basic string would
  // double each one: `C:\dir` is written as 'C:\dir' instead of "C:\\dir".
  if (text.find('\\') != std::string_view::npos && fits_literal_string(text)) {
    // A one-line literal string cannot hold a single quote, so one is used only when the text has
    // neither a line feed nor a quote: `it's\x` becomes '''it's\x'''.
    const bool triple = multi_line || text.find('\'') != std::string_view::npos;
    const std::string_view quotes = triple ? "'''" : "'";
    out += quotes;
    if (multi_line) out += '\n';  // dropped by the reader: the text starts on the next line
    out += text;
    out += quotes;
    return out;
  }
  // In the multi-line basic form line feeds stay raw (kTomlMultiLineEscapes) and every other
  // needed byte is escaped.
  const std::string_view quotes = multi_line ? "\"\"\"" : "\"";
  out += quotes;
  if (multi_line) out += '\n';
  append_escaped(text, multi_line ? kTomlMultiLineEscapes : kTomlEscapes, out);
  out += quotes;
  return out;
}

class TomlDocument {
 public:
  // Every header is preceded by an empty line, and nothing else writes one, so the text begins
  // with the root key lines and each table is set apart by exactly one blank line.
  void header(std::string_view name) { text_ += "\n[" + std::string(name) + "]\n"; }
  void array_header(std::string_view name) { text_ += "\n[[" + std::string(name) + "]]\n"; }

  void raw(std::string_view key, std::string_view value) {
    text_ += key;
    text_ += " = ";
    text_ += value;
    text_ += '\n';
  }
  void string(std::string_view key, std::string_view value) { raw(key, toml_string(value)); }
  void boolean(std::string_view key, bool value) { raw(key, value ? "true" : "false"); }
  void floating(std::string_view key, double value) { raw(key, plain_float_text(value)); }

  void unsigned_integer(std::string_view key, std::uint64_t value) {
    // 9223372036854775807 is the largest TOML integer. A larger value is still written, but the
    // flag makes finish() fail, so the text never leaves the document.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out_of_range_ = true;
    }
    raw(key, std::to_string(value));
  }

  template <typename Strings>
  void strings(std::string_view key, const Strings& values) {
    std::string value = "[";
    // An empty list gives "[]", a single element stays on the key's line, and several go one per
    // line, each indented by four spaces and followed by a comma.
    if (values.size() == 1) {
      value += toml_string(*values.begin());
    } else if (values.size() > 1) {
      value += '\n';
      for (const std::string& element : values) value += "    " + toml_string(element) + ",\n";
    }
    value += ']';
    raw(key, value);
  }

  // Callable only on an rvalue, so the accumulated text is moved out rather than copied.
  Result<std::string, std::string> finish() && {
    if (out_of_range_) return fail("out-of-range value for " + std::string(kU64Name) + " type");
    return std::move(text_);
  }

 private:
  std::string text_;
  bool out_of_range_ = false;
};

void write_term(const DictionaryTerm& term, TomlDocument& doc) {
  // Each term opens its own [[dictionary]] entry, and its keys belong to that entry until the next
  // header.
  doc.array_header("dictionary");
  doc.string("value", term.value);
  doc.string("entity_type", entity_kind_label(term.entity_type));
  doc.strings("aliases", term.aliases);
}

}  // namespace

Result<std::string, std::string> settings_to_toml(const TavelConfig& config) {
  TomlDocument doc;
  doc.string("mode", detection_mode_name(config.mode));
  // The empty dictionary must appear as a root key before the first header; otherwise it would
  // land inside that table. When terms exist, the [[dictionary]] entries stand for the key, and
  // writing `dictionary = []` as well would define it twice.
  if (config.dictionary.empty()) doc.raw("dictionary", "[]");
  doc.unsigned_integer("clipboard_clear_seconds", config.clipboard_clear_seconds);
  doc.string("global_shortcut", config.global_shortcut);

  doc.header("deterministic");
  doc.boolean("patterns", config.deterministic.patterns);
  doc.boolean("secrets", config.deterministic.secrets);
  doc.boolean("structured", config.deterministic.structured);
  doc.boolean("entropy", config.deterministic.entropy);
  doc.boolean("dictionary", config.deterministic.dictionary);

  doc.header("entropy");
  doc.floating("threshold", config.entropy.threshold);
  doc.unsigned_integer("min_length", config.entropy.min_length);

  doc.header("substitutes");
  doc.string("base_domain", config.substitutes.base_domain);

  doc.header("allowlist");
  doc.strings("exact", config.allowlist.exact);
  doc.strings("domain_suffixes", config.allowlist.domain_suffixes);
  doc.strings("domains", config.allowlist.domains);
  doc.boolean("allow_documentation_ranges", config.allowlist.allow_documentation_ranges);

  // The terms sit between [allowlist] and [ollama]. The header written next closes the last term's
  // entry, so the ollama keys do not join it.
  for (const DictionaryTerm& term : config.dictionary) write_term(term, doc);

  doc.header("ollama");
  doc.string("url", config.ollama.url);
  doc.string("model", config.ollama.model);
  doc.unsigned_integer("timeout_ms", config.ollama.timeout_ms);
  doc.unsigned_integer("max_retries", config.ollama.max_retries);

  doc.header("gliner");
  doc.string("model_dir", config.gliner.model_dir);
  // The 32-bit threshold is widened first, so its full binary value is printed: 0.3 becomes
  // 0.30000001192092896.
  doc.floating("threshold", static_cast<double>(config.gliner.threshold));
  doc.unsigned_integer("timeout_ms", config.gliner.timeout_ms);
  doc.strings("labels", config.gliner.labels);

  doc.header("chunks");
  doc.unsigned_integer("max_chars", config.chunks.max_chars);
  doc.unsigned_integer("overlap_chars", config.chunks.overlap_chars);
  return std::move(doc).finish();
}

Result<std::string, std::string> export_settings_text(const TavelConfig& config) {
  Result<std::string, std::string> toml = settings_to_toml(config);
  // The serialisation message is kept after the French prefix, for example "…impossible :
  // out-of-range value for u64 type".
  if (!toml) return fail("sérialisation des réglages impossible : " + toml.error());
  return std::string(SETTINGS_FILE_HEADER) + toml.value();
}

}  // namespace tavel
