// The model server's replies are outside input: every reader of them must end with a value or a
// message, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ollama_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tavel::read_tags_response(text);
  (void)tavel::read_proposed_entities(text);
  if (auto content = tavel::read_chat_content(text)) {
    (void)tavel::read_proposed_entities(content.value());
  }
  return 0;
}
