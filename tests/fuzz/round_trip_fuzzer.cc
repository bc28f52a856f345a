// Anonymises a text in a fresh session with the default settings, restores the output in that
// session and requires the text back. The text is glued from pieces, one per input byte: pieces of
// what substitutes look like (user1@, domain1.example, <PERSON_1>, 192.0.2.10, …), values a
// detector finds (addresses, e-mail, paths, phone numbers, a password assignment), a name the user
// marked, separators and single characters, so that the user's own text meets substitutes on
// both sides. A first byte with its high bit set glues the remaining bytes as they are instead
// (invalid UTF-8 included).
//
// "Back" is exact, except that every spelling of a value of a kind keyed without case comes back
// as the first one (one substitute, one original).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "commands/restore.h"
#include "render.h"
#include "tavel/pipeline.h"
#include "tavel/session.h"
#include "tavel/text.h"

namespace {

constexpr std::size_t kMaxInput = 4096;

constexpr std::string_view kPieces[] = {
    // What substitutes are made of.
    "user1", "user2", "user1@", "@domain1.example", "domain1.", "domain1.example",
    "domain2.example", ".example", "<PERSON_1>", "<DOMAIN_1>", "<EMAIL_1>", "<HOSTNAME_1>",
    "<REDACTED_PASSWORD_1>", "<", ">", "_1>", "192.0.2.", "192.0.2.10", "198.51.100.1",
    "203.0.113.", ".0/24", "2001:db8:", "2001:db8:1::", "::1",
    "00:00:5E:00:53:", "02:00:5E:53:", "00000000-0000-4000-8000-", "000000000001", "06 39 98 ",
    "00 01", "+3363998", "0639980001", "01 99 00 00 01",
    // The user's own values and text around them.
    "corp.fr", "Corp.FR", "jean@corp.fr", "x@", "api.acme.fr", "www.", "mail.", "10.1.2.3",
    "10.1.2.", "10.9.9.9/24", "2a01:e0a:1:2::5", "3c:22:fb:12:34:56",
    "0b8a6c2e-1f3d-4a5b-9c7d-2e4f6a8b0c1d", "/home/alice/", "06 12 34 56 78", "+33 6 12 34 56 78",
    "password=", "hunter2", "Alice",
    // Separators and single characters.
    " ", "\n", ".", "@", "/", ":", "-", "=", "_", "0", "1", "9", "a", "x", "\xC3\xA9"};

void check(bool condition) {
  if (!condition) std::abort();
}

std::string glued(std::string_view bytes) {
  if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80) != 0) {
    return std::string(bytes.substr(1));
  }
  std::string text;
  for (const char byte : bytes)
    text += kPieces[static_cast<unsigned char>(byte) % std::size(kPieces)];
  return text;
}

// The byte offset of each UTF-16 position of the text (entities count in UTF-16 code units; an
// invalid byte is one unit, a character beyond U+FFFF two).
std::vector<std::size_t> byte_offsets(std::string_view text) {
  std::vector<std::size_t> bytes;
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    bytes.insert(bytes.end(), tavel::decode_utf8(text, at, &length) > 0xFFFF ? 2 : 1, at);
  }
  bytes.push_back(text.size());
  return bytes;
}

// The text with each entity's value replaced by the original its substitute restores to, which
// must be the value itself or, for a kind keyed without case, another spelling of it.
std::string expected_back(std::string_view text, const tavel::AnonymizeResult& result,
                          const tavel::SessionMapping& mapping) {
  const std::vector<std::size_t> at = byte_offsets(text);
  std::string expected;
  std::size_t copied = 0;
  for (const tavel::Entity& entity : result.entities) {
    const std::size_t start = at[entity.source_start];
    const std::size_t end = at[entity.source_end];
    const std::string_view value = text.substr(start, end - start);
    const auto original = mapping.reverse_table.find(entity.substitute);
    check(original.has_value());
    check(original->second == value ||
          (tavel::keyed_without_case(entity.type.tag) &&
           tavel::unicode_lower(original->second) == tavel::unicode_lower(value)));
    expected.append(text.substr(copied, start - copied)).append(original->second);
    copied = end;
  }
  return expected.append(text.substr(copied));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  tavel::AnonymizeRequest request;
  request.text = glued(std::string_view(reinterpret_cast<const char*>(data), size));
  request.manual_entities.push_back({"Alice", tavel::KindTag::kPerson});

  tavel::Session session = std::move(tavel::create_session({}).value());
  const tavel::AnonymizeResult result = tavel::anonymize_text(session, request, nullptr);
  check(result.status != tavel::RunStatus::kFailed);
  const std::string expected = expected_back(request.text, result, session.session_mapping);
  check(tavel::restore_text(session.session_mapping, result.text).text == expected);
  return 0;
}
