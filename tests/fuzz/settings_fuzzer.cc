// Feeds arbitrary bytes to both settings readers. Whatever a reader accepts and validation passes
// must survive a write and a second read unchanged: the writers' quoting and number texts are
// checked against the readers on every input that gets that far.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings_json.h"
#include "settings/settings_toml_reader.h"
#include "settings/settings_toml_writer.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

void check(bool condition) {
  if (!condition) std::abort();
}

void round_trip_toml(const tavel::TavelConfig& config) {
  tavel::Result<std::string, std::string> text = tavel::export_settings_text(config);
  check(text.ok());
  tavel::Result<tavel::TavelConfig, std::string> again = tavel::settings_from_toml(text.value());
  check(again.ok() && again.value() == config);
}

void round_trip_json(const tavel::TavelConfig& config) {
  std::string json;
  tavel::settings_to_json(config, json);
  tavel::Result<tavel::TavelConfig, std::string> again =
      tavel::settings_from_json(nlohmann::json::parse(json));
  check(again.ok() && again.value() == config);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  tavel::Result<tavel::TavelConfig, std::string> from_toml = tavel::settings_from_toml(text);
  if (from_toml.ok() && tavel::validate_config(from_toml.value()).ok()) {
    round_trip_toml(from_toml.value());
    round_trip_json(from_toml.value());
  }

  const nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  tavel::Result<tavel::TavelConfig, std::string> from_json = tavel::settings_from_json(value);
  if (from_json.ok() && tavel::validate_config(from_json.value()).ok()) {
    round_trip_json(from_json.value());
    // The file form holds integers only up to 2^63 - 1.
    if (tavel::settings_to_toml(from_json.value()).ok()) round_trip_toml(from_json.value());
  }
  return 0;
}
