// Feeds arbitrary bytes to a whole run, with a fresh session each time: the first byte picks the
// manual entity's kind, the rest splits at the first NUL into the text and a manual value. Invalid
// UTF-8 never reaches the engine from the application, but it must not crash the engine either.
// A contextual detector proposes spans drawn from the manual value's bytes, wherever they fall in
// the provisional text (on substitutes, beyond the text, reversed). Every entity must index both
// texts consistently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tavel/pipeline.h"
#include "tavel/session.h"
#include "tavel/text.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kMaxProposals = 8;

void check(bool condition) {
  if (!condition) std::abort();
}

class ByteDrivenDetector : public tavel::ContextDetector {
 public:
  explicit ByteDrivenDetector(std::string_view bytes) : bytes_(bytes) {}

  std::string name() const override { return "ollama:fuzz"; }

  tavel::DetectorOutput detect(std::string_view text) override {
    tavel::DetectorOutput output;
    const std::uint64_t range = text.size() + 2;
    for (std::size_t i = 0; i + 1 < bytes_.size() && i / 2 < kMaxProposals; i += 2) {
      const auto start = static_cast<unsigned char>(bytes_[i]) % range;
      const auto end = static_cast<unsigned char>(bytes_[i + 1]) % range;
      output.candidates.push_back({"ollama:fuzz", tavel::KindTag::kPerson, start, end, 0.5f});
    }
    return output;
  }

 private:
  std::string_view bytes_;
};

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
  const std::string_view manual = nul == std::string_view::npos ? "" : bytes.substr(nul + 1);

  tavel::AnonymizeRequest request;
  request.text = bytes.substr(0, nul);
  if (!manual.empty()) request.manual_entities.push_back({std::string(manual), kind});

  tavel::Session session = std::move(tavel::create_session({}).value());
  check_entities(request, tavel::anonymize_text(session, request, nullptr));
  ByteDrivenDetector detector(manual);
  check_entities(request, tavel::anonymize_text(session, request, &detector));
  return 0;
}
