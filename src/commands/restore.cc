#include "commands/restore.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "tavel/text.h"

namespace tavel {
namespace {

using Entry = WipedTable::value_type;

// Substitutes grouped by their first character, longest first, so each position of the scan
// tries only the few that can start there.
std::unordered_map<char32_t, std::vector<const Entry*>> index_by_first_character(
    const WipedTable& reverse_table) {
  std::unordered_map<char32_t, std::vector<const Entry*>> index;
  for (const auto& entry : reverse_table) {
    const std::string_view substitute = entry.first;
    if (substitute.empty()) continue;
    index[decode_utf8(substitute, 0, nullptr)].push_back(&entry);
  }
  for (auto& [first, entries] : index) {
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
      const std::string_view x = a->first;
      const std::string_view y = b->first;
      return x.size() != y.size() ? x.size() > y.size() : x < y;
    });
  }
  return index;
}

}  // namespace

RestoreResult restore_text(const SessionMapping& mapping, std::string_view text) {
  RestoreResult result;
  if (text.empty() || mapping.reverse_table.empty()) {
    result.text = std::string(text);
    return result;
  }
  const auto index = index_by_first_character(mapping.reverse_table);
  result.text.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    const char32_t c = decode_utf8(text, pos, &length);
    const Entry* match = nullptr;
    if (const auto found = index.find(c); found != index.end()) {
      const std::string_view rest = text.substr(pos);
      for (const Entry* entry : found->second) {
        if (rest.starts_with(entry->first.view())) {
          match = entry;
          break;
        }
      }
    }
    if (match != nullptr) {
      result.text += match->second.view();
      pos += match->first.size();
      ++result.restored;
    } else {
      result.text.append(text.substr(pos, length));
      pos += length;
    }
  }
  return result;
}

std::optional<std::string> reveal_original(const Session& session, std::string_view id) {
  const auto found = session.reveal_table.find(id);
  if (found == session.reveal_table.end()) return std::nullopt;
  return found->second.str();
}

}  // namespace tavel
