// The scan visits the text's characters as a UTF-8 decoder steps through them (an invalid byte is
// one character, U+FFFD), and at each one asks the session's substitute trie for the longest
// substitute that starts there; the trie passes the ASCII positions where none can start. A
// substitute must also begin with that same character: one that ends inside a multi-byte character
// is a truncated sequence, which decodes as U+FFFD, so it stands only where the text holds U+FFFD
// itself. After a replacement the scan goes on right after the substitute, wherever that falls.
// The replacements are found first, so that the output is written into a block of its final
// length; unmatched stretches are copied whole.
#include "commands/restore.h"

#include <cstdint>
#include <vector>

#include "tavel/text.h"

namespace tavel {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// A substitute found in the text: where it starts, its entry in the reverse table, its length.
struct Replacement {
  std::uint64_t at;
  std::uint32_t entry;
  std::uint32_t length;
};

// Every substitute the scan replaces, in text order.
std::vector<Replacement> find_replacements(const SubstituteTrie& trie, const WipedTable& table,
                                           std::string_view text) {
  std::vector<Replacement> replacements;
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
    replacements.push_back({pos, static_cast<std::uint32_t>(match.entry),
                            static_cast<std::uint32_t>(match.length)});
    pos += match.length;
  }
  return replacements;
}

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
  const std::vector<Replacement> replacements = find_replacements(trie, table, text);
  // The output's length, so that it is written into one block of that size: an answer that
  // restores to more than its length would otherwise move to a block twice as large.
  std::size_t restored_length = text.size();
  for (const Replacement& replacement : replacements) {
    restored_length += table[replacement.entry].second.size();
    restored_length -= replacement.length;
  }
  result.text.reserve(restored_length);
  std::size_t copied = 0;  // the text before this is in the output
  for (const Replacement& replacement : replacements) {
    result.text.append(text.substr(copied, replacement.at - copied));
    result.text.append(table[replacement.entry].second);
    copied = replacement.at + replacement.length;
  }
  result.text.append(text.substr(copied));
  result.restored = replacements.size();
  return result;
}

std::optional<std::string> reveal_original(const Session& session, std::string_view id) {
  const auto found = session.reveal_table.find(id);
  if (!found) return std::nullopt;
  return std::string(found->second);
}

}  // namespace tavel
