// The view of one settings value that the record readers walk, so that the TOML text and the
// page's JSON are read by one set of rules: absent keys keep their defaults, unknown keys are
// skipped, every recognised value must have its type. Each form supplies its own node: how it
// orders a table's members, how it names a value in messages, where an error points and the few
// conventions where the forms differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tavel/result.h"

namespace tavel {

// Success, or the reader's whole error text.
using ReadStatus = Result<Unit, std::string>;

class SettingsNode {
 public:
  enum class Type { kBoolean, kInteger, kFloat, kString, kArray, kTable, kNull, kOther };

  // Called once per table member (with its key) or array element (with an empty key); the first
  // failure stops the walk and is returned.
  using Visitor = std::function<ReadStatus(std::string_view key, const SettingsNode& value)>;

  virtual ~SettingsNode() = default;

  virtual Type type() const = 0;

  // Accessors; each is valid only for the types it names.
  virtual bool boolean() const = 0;                                       // kBoolean
  virtual std::optional<std::uint64_t> non_negative_integer() const = 0;  // kInteger; none if < 0
  virtual double number() const = 0;                                      // kInteger or kFloat
  virtual const std::string& string() const = 0;                          // kString
  virtual std::size_t size() const = 0;                                   // kArray or kTable

  // Members in the form's reading order, or elements in order (kArray or kTable).
  virtual ReadStatus visit(const Visitor& visitor) const = 0;

  // The value as messages name it: "integer `-1`", "sequence", "map"…
  virtual std::string describe() const = 0;

  // The reader's error text for a fault at this value, from the bare message.
  virtual std::string error(std::string_view message) const = 0;

  // Form conventions.
  // Whether the value fits a mode given as a one-member table (TOML: an empty table or array;
  // JSON: null).
  virtual bool is_unit() const = 0;
  // The error for a mode that is neither a string nor a table.
  virtual std::string not_a_mode_error() const = 0;
  // Whether a record given as an array may hold more values than the record has fields.
  virtual bool allows_surplus_values() const = 0;
};

}  // namespace tavel
