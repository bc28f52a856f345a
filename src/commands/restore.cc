// The scan and the writing are the substitute trie's (SubstituteTrie::restore): a run reads its own
// output with it too, to make sure that restore gives its input back.
#include "commands/restore.h"

namespace tavel {

RestoreResult restore_text(SessionMapping& mapping, std::string_view text) {
  RestoreResult result;
  const WipedTable& table = mapping.reverse_table;
  if (text.empty() || table.empty()) {
    result.text = std::string(text);
    return result;
  }
  SubstituteTrie& trie = mapping.substitute_trie;
  trie.update(table);
  result.restored = trie.restore(table, text, result.text);
  return result;
}

std::optional<std::string> reveal_original(const Session& session, std::string_view id) {
  const auto found = session.reveal_table.find(id);
  if (!found) return std::nullopt;
  return std::string(found->second);
}

}  // namespace tavel
