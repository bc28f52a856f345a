// Each record is described once, as a table of its fields (key and reader, in field order); one
// generic reader walks a table by key or an array by position against that description. Fields are
// read into a local copy of the record, so a failure leaves the caller's record untouched.

#include "settings/settings_records.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>

#include "settings/value_messages.h"

namespace tavel {
namespace {

using Type = SettingsNode::Type;

// The message goes through node.error, so each form adds its own position, or none at all for
// JSON.
ReadStatus type_error(const SettingsNode& node, std::string_view expected) {
  return fail(node.error(invalid_type_message(node.describe(), expected)));
}

ReadStatus read_boolean(const SettingsNode& node, bool& out) {
  // The type is checked first because each accessor is valid only for the types it names.
  if (node.type() != Type::kBoolean) return type_error(node, "a boolean");
  out = node.boolean();
  return Unit{};
}

ReadStatus read_string(const SettingsNode& node, std::string& out) {
  if (node.type() != Type::kString) return type_error(node, "a string");
  out = node.string();
  return Unit{};
}

// The optional is set only on success, which lets the term reader tell an absent value apart from
// a present one.
ReadStatus read_present_string(const SettingsNode& node, std::optional<std::string>& out) {
  std::string text;
  ReadStatus status = read_string(node, text);
  if (status) out = std::move(text);
  return status;
}

ReadStatus read_unsigned(const SettingsNode& node, std::uint64_t max, std::string_view name,
                         std::uint64_t& out) {
  // A float gets a type error here, even when it is integral.
  if (node.type() != Type::kInteger) return type_error(node, name);
  const std::optional<std::uint64_t> value = node.non_negative_integer();
  // A negative value or one above max gets an invalid value error naming the type. For example,
  // 4294967296 is rejected for a u32 field.
  if (!value || *value > max) return fail(node.error(invalid_value_message(node.describe(), name)));
  out = *value;
  return Unit{};
}

ReadStatus read_u64(const SettingsNode& node, std::uint64_t& out) {
  // With the full u64 maximum, only negative integers fail the range check.
  return read_unsigned(node, std::numeric_limits<std::uint64_t>::max(), kU64Name, out);
}

ReadStatus read_usize(const SettingsNode& node, std::size_t& out) {
  std::uint64_t value = 0;
  ReadStatus status =
      read_unsigned(node, std::numeric_limits<std::size_t>::max(), kUsizeName, value);
  // Where size_t is 64 bits, this limit equals the u64 limit.
  if (status) out = static_cast<std::size_t>(value);
  return status;
}

ReadStatus read_u32(const SettingsNode& node, std::uint32_t& out) {
  std::uint64_t value = 0;
  ReadStatus status =
      read_unsigned(node, std::numeric_limits<std::uint32_t>::max(), kU32Name, value);
  // The cast cannot truncate, because the value was already checked against the 32-bit maximum.
  if (status) out = static_cast<std::uint32_t>(value);
  return status;
}

// Float fields take integers too.
ReadStatus read_number(const SettingsNode& node, std::string_view name, double& out) {
  // number() gives the nearest double for integers as well, so a threshold of 1 reads as 1.0.
  if (node.type() != Type::kFloat && node.type() != Type::kInteger) return type_error(node, name);
  out = node.number();
  return Unit{};
}

ReadStatus read_f64(const SettingsNode& node, double& out) {
  return read_number(node, kF64Name, out);
}

ReadStatus read_f32(const SettingsNode& node, float& out) {
  double value = 0;
  ReadStatus status = read_number(node, kF32Name, value);
  if (status) out = static_cast<float>(value);  // nearest 32-bit value
  return status;
}

// Each element is read into a default-constructed item. The caller's container is replaced only
// when every element reads, so the first bad element leaves it as it was. insert at end() works
// for both vectors and sets.
template <typename Item, typename Container>
ReadStatus read_sequence(const SettingsNode& node,
                         ReadStatus (*read_item)(const SettingsNode&, Item&), Container& out) {
  if (node.type() != Type::kArray) return type_error(node, "a sequence");
  Container items;
  ReadStatus status = node.visit([&](std::string_view, const SettingsNode& element) {
    Item item{};
    ReadStatus item_status = read_item(element, item);
    if (item_status) items.insert(items.end(), std::move(item));
    return item_status;
  });
  if (status) out = std::move(items);
  return status;
}

ReadStatus read_string_list(const SettingsNode& node, std::vector<std::string>& out) {
  return read_sequence(node, read_string, out);
}

// Repeated values collapse into one.
ReadStatus read_string_set(const SettingsNode& node, std::unordered_set<std::string>& out) {
  // Duplicates collapse because inserting into the set ignores a value that is already present.
  return read_sequence(node, read_string, out);
}

// A key together with a reader that stores one field's value into the whole record. The tables
// built from these are static constexpr.
template <typename Record>
struct Field {
  std::string_view key;
  ReadStatus (*read)(const SettingsNode&, Record&);
};

// Recovers the record type from a pointer-to-member type, so field<&R::x, reader> does not need
// the record spelled out.
template <typename Member>
struct MemberOf;
template <typename Record, typename Value>
struct MemberOf<Value Record::*> {
  using type = Record;
};

// The field whose value `Reader` reads into `Member`.
template <auto Member, auto Reader>
constexpr auto field(std::string_view key) {
  using Record = typename MemberOf<decltype(Member)>::type;
  // The lambda captures nothing, because Member and Reader are template arguments, so it converts
  // to a plain function pointer usable in constexpr tables.
  return Field<Record>{
      key, [](const SettingsNode& node, Record& record) { return Reader(node, record.*Member); }};
}

// A default-constructed record holds the absent-field values.
template <typename Record, std::size_t N>
ReadStatus read_record(const SettingsNode& node, std::string_view expected,
                       const Field<Record> (&fields)[N], Record& out) {
  // Reading goes into a local copy, so a failure leaves the caller's record untouched.
  Record record{};
  ReadStatus status = Unit{};
  switch (node.type()) {
    case Type::kTable:
      status = node.visit([&](std::string_view key, const SettingsNode& value) -> ReadStatus {
        // Fields are matched by exact key, with a linear search over at most eleven entries.
        for (const Field<Record>& f : fields) {
          if (f.key == key) return f.read(value, record);
        }
        return Unit{};  // not a field of this record: skipped
      });
      break;
    case Type::kArray: {
      // Excess elements are rejected only by forms that forbid them; the other forms ignore the
      // surplus at the check below. Fewer elements than fields leave the later fields at their
      // defaults, so a ChunkConfig given as [1000] sets only max_chars.
      if (!node.allows_surplus_values() && node.size() > N) {
        return fail(node.error(invalid_length_message(node.size(), "fewer elements in array")));
      }
      std::size_t index = 0;
      status = node.visit([&](std::string_view, const SettingsNode& value) -> ReadStatus {
        // This skips elements past the last field for forms that allow surplus values.
        if (index == N) return Unit{};
        return fields[index++].read(value, record);
      });
      break;
    }
    default:
      // expected names the record, for example "struct ChunkConfig".
      return type_error(node, expected);
  }
  if (status) out = std::move(record);
  return status;
}

// A term as read, before the required `value` is checked.
struct TermDraft {
  // value is optional so that its absence can be found after reading; entity_type defaults to
  // kProject and aliases to empty.
  std::optional<std::string> value;
  EntityKind entity_type = KindTag::kProject;
  std::vector<std::string> aliases;
};

ReadStatus read_dictionary_term(const SettingsNode& node, DictionaryTerm& out) {
  // An empty array would otherwise read without error and then fail with missing field `value`.
  // This check gives the length error instead.
  if (node.type() == Type::kArray && node.size() == 0) {
    return fail(node.error(invalid_length_message(0, "struct DictionaryTerm with 3 elements")));
  }
  static constexpr Field<TermDraft> kFields[] = {
      field<&TermDraft::value, read_present_string>("value"),
      field<&TermDraft::entity_type, read_entity_kind>("entity_type"),
      field<&TermDraft::aliases, read_string_list>("aliases"),
  };
  TermDraft draft;
  ReadStatus status = read_record(node, "struct DictionaryTerm", kFields, draft);
  if (!status) return status;
  // Absence is checked only after all members are read, so a type error in any member comes before
  // missing field `value`. A one-element array such as ["Acme"] supplies value by position.
  if (!draft.value) return fail(node.error(missing_field_message("value")));
  out = {std::move(*draft.value), std::move(draft.entity_type), std::move(draft.aliases)};
  return Unit{};
}

ReadStatus read_mode_name(const SettingsNode& node, std::string_view name, DetectionMode& out) {
  // Names are compared exactly against each mode's own name, so case must match.
  for (DetectionMode mode : kDetectionModes) {
    if (detection_mode_name(mode) == name) {
      out = mode;
      return Unit{};
    }
  }
  return fail(node.error(unknown_mode_message(name)));
}

}  // namespace

ReadStatus read_settings(const SettingsNode& node, TavelConfig& out) {
  using R = TavelConfig;
  // Field order is also the positional order when the root is an array.
  static constexpr Field<R> kFields[] = {
      field<&R::mode, read_detection_mode>("mode"),
      field<&R::deterministic, read_deterministic_toggles>("deterministic"),
      field<&R::entropy, read_entropy_settings>("entropy"),
      field<&R::substitutes, read_substitute_config>("substitutes"),
      field<&R::allowlist, read_allowlist>("allowlist"),
      field<&R::dictionary, read_dictionary_terms>("dictionary"),
      field<&R::ollama, read_ollama_config>("ollama"),
      field<&R::gliner, read_gliner_config>("gliner"),
      field<&R::chunks, read_chunk_config>("chunks"),
      field<&R::clipboard_clear_seconds, read_u64>("clipboard_clear_seconds"),
      field<&R::global_shortcut, read_string>("global_shortcut"),
  };
  return read_record(node, "struct TavelConfig", kFields, out);
}

// A mode name as a string, or a table with one member: a mode name whose value is the form's
// unit.
ReadStatus read_detection_mode(const SettingsNode& node, DetectionMode& out) {
  // The string form is read directly as a mode name, while the table form must hold exactly one
  // key.
  switch (node.type()) {
    case Type::kString:
      return read_mode_name(node, node.string(), out);
    case Type::kTable:
      // The size is checked first, so the visitor below runs exactly once.
      if (node.size() != 1) {
        return fail(node.error(invalid_value_message(node.describe(), "map with a single key")));
      }
      return node.visit([&](std::string_view name, const SettingsNode& value) {
        DetectionMode mode = DetectionMode::kDeterministic;
        // An unknown name is reported at the table itself, whereas a wrong value is reported at
        // the member's value.
        ReadStatus status = read_mode_name(node, name, mode);
        if (!status) return status;
        // The unit is the form's empty value: null in JSON, or an empty table or array in TOML.
        if (!value.is_unit()) return type_error(value, "unit");
        out = mode;
        return status;
      });
    default:
      // The message is left to the form, since each names its accepted shapes differently.
      return fail(node.not_a_mode_error());
  }
}

ReadStatus read_deterministic_toggles(const SettingsNode& node, DeterministicToggles& out) {
  using R = DeterministicToggles;
  static constexpr Field<R> kFields[] = {
      field<&R::patterns, read_boolean>("patterns"),
      field<&R::secrets, read_boolean>("secrets"),
      field<&R::structured, read_boolean>("structured"),
      field<&R::entropy, read_boolean>("entropy"),
      field<&R::dictionary, read_boolean>("dictionary"),
  };
  return read_record(node, "struct DeterministicToggles", kFields, out);
}

ReadStatus read_entropy_settings(const SettingsNode& node, EntropySettings& out) {
  using R = EntropySettings;
  static constexpr Field<R> kFields[] = {
      field<&R::threshold, read_f64>("threshold"),
      field<&R::min_length, read_usize>("min_length"),
  };
  return read_record(node, "struct EntropySettings", kFields, out);
}

ReadStatus read_substitute_config(const SettingsNode& node, SubstituteConfig& out) {
  using R = SubstituteConfig;
  static constexpr Field<R> kFields[] = {
      field<&R::base_domain, read_string>("base_domain"),
  };
  return read_record(node, "struct SubstituteConfig", kFields, out);
}

// Allowlist{} holds empty lists: a present allow-list lists only what it names.
ReadStatus read_allowlist(const SettingsNode& node, Allowlist& out) {
  using R = Allowlist;
  static constexpr Field<R> kFields[] = {
      field<&R::exact, read_string_set>("exact"),
      field<&R::domain_suffixes, read_string_list>("domain_suffixes"),
      field<&R::domains, read_string_list>("domains"),
      field<&R::allow_documentation_ranges, read_boolean>("allow_documentation_ranges"),
  };
  return read_record(node, "struct Allowlist", kFields, out);
}

ReadStatus read_dictionary_terms(const SettingsNode& node, std::vector<DictionaryTerm>& out) {
  // The whole dictionary is replaced only when every term reads.
  return read_sequence(node, read_dictionary_term, out);
}

ReadStatus read_ollama_config(const SettingsNode& node, OllamaConfig& out) {
  using R = OllamaConfig;
  static constexpr Field<R> kFields[] = {
      field<&R::url, read_string>("url"),
      field<&R::model, read_string>("model"),
      field<&R::timeout_ms, read_u64>("timeout_ms"),
      field<&R::max_retries, read_u32>("max_retries"),
  };
  return read_record(node, "struct OllamaConfig", kFields, out);
}

ReadStatus read_gliner_config(const SettingsNode& node, GlinerConfig& out) {
  using R = GlinerConfig;
  static constexpr Field<R> kFields[] = {
      field<&R::model_dir, read_string>("model_dir"),
      field<&R::threshold, read_f32>("threshold"),
      field<&R::timeout_ms, read_u64>("timeout_ms"),
      field<&R::labels, read_string_list>("labels"),
  };
  return read_record(node, "struct GlinerConfig", kFields, out);
}

ReadStatus read_chunk_config(const SettingsNode& node, ChunkConfig& out) {
  using R = ChunkConfig;
  static constexpr Field<R> kFields[] = {
      field<&R::max_chars, read_usize>("max_chars"),
      field<&R::overlap_chars, read_usize>("overlap_chars"),
  };
  return read_record(node, "struct ChunkConfig", kFields, out);
}

ReadStatus read_entity_kind(const SettingsNode& node, EntityKind& out) {
  if (node.type() != Type::kString) return type_error(node, "a string");
  // A string that fails to parse becomes "type d'entité inconnu : …", built from
  // parse_entity_kind's error text and placed by node.error.
  Result<EntityKind, std::string> kind = parse_entity_kind(node.string());
  if (!kind) return fail(node.error(unknown_entity_type_message(kind.error())));
  out = std::move(kind.value());
  return Unit{};
}

}  // namespace tavel
