// Feeds arbitrary bytes to a whole run, with a fresh session each time: the first byte picks the
// manual entity's kind, the rest splits at the first NUL into the text and a manual value. Invalid
// UTF-8 never reaches the engine from the application, but it must not crash the engine either.
// Every entity must also index both texts consistently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tavel/pipeline.h"
#include "tavel/session.h"
#include "tavel/text.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

void check(bool condition) {
  if (!condition) std::abort();
}

void check_entities(const tavel::AnonymizeRequest& request, const tavel::AnonymizeResult& result) {
  check(result.status != tavel::RunStatus::kFailed);
  const std::uint32_t input_units = tavel::utf16_offsets(request.text).back();
  const std::uint32_t output_units = tavel::utf16_offsets(result.text).back();
  std::uint32_t previous_end = 0;
  for (const tavel::Entity& e : result.entities) {
    check(previous_end <= e.start && e.start < e.end && e.end <= output_units);
    check(e.source_start <= e.source_end && e.source_end <= input_units);
    previous_end = e.end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  const auto kind = static_cast<tavel::KindTag>(data[0] % tavel::kKindCount);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = bytes.find('\0');

  tavel::AnonymizeRequest request;
  request.text = bytes.substr(0, nul);
  if (nul != std::string_view::npos) {
    request.manual_entities.push_back({std::string(bytes.substr(nul + 1)), kind});
  }
  tavel::Session session = std::move(tavel::create_session({}).value());
  const tavel::AnonymizeResult result = tavel::anonymize_text(session, request, nullptr);
  check_entities(request, result);
  return 0;
}
