// The scan visits the text's characters as a UTF-8 decoder steps through them (an invalid byte is
// one character, U+FFFD), and at each one asks the session's substitute trie for the longest
// substitute that starts there; the trie passes the ASCII positions where none can start. A
// substitute must also begin with that same character: one that ends inside a multi-byte character
// is a truncated sequence, which decodes as U+FFFD, so it stands only where the text holds U+FFFD
// itself. After a replacement the scan goes on right after the substitute, wherever that falls.
// Unmatched stretches are copied whole.
#include "commands/restore.h"

#include "tavel/text.h"

namespace tavel {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

}  // namespace

RestoreResult restore_text(SessionMapping& mapping, std::string_view text) {
  RestoreResult result;
  const WipedTable& table = mapping.reverse_table;
  if (text.empty() || table.empty()) {
    result.text = std::string(text);
    return result;
  }
  SubstituteTrie& trie = mapping.substitute_trie;
  trie.update(table);
  result.text.reserve(text.size());
  std::size_t copied = 0;  // the text before this is in the output
  std::size_t pos = 0;
  while ((pos = trie.next_start(text, pos)) < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    const char32_t c = byte < 0x80 ? byte : decode_utf8(text, pos, &length);
    const SubstituteTrie::Match match = trie.longest_prefix(table, text.substr(pos));
    if (match.length == 0 || (match.length < length && c != kReplacementCharacter)) {
      pos += length;
      continue;
    }
    result.text.append(text.substr(copied, pos - copied));
    result.text.append(table[match.entry].second);
    ++result.restored;
    pos += match.length;
    copied = pos;
  }
  result.text.append(text.substr(copied));
  return result;
}

std::optional<std::string> reveal_original(const Session& session, std::string_view id) {
  const auto found = session.reveal_table.find(id);
  if (!found) return std::nullopt;
  return std::string(found->second);
}

}  // namespace tavel
