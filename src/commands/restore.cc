#include "commands/restore.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "tavel/text.h"

namespace tavel {
namespace {

// Substitutes grouped by their first character, longest first, so each position of the scan
// tries only the few that can start there. The entries view the table.
std::unordered_map<char32_t, std::vector<WipedEntry>> index_by_first_character(
    const WipedTable& reverse_table) {
  std::unordered_map<char32_t, std::vector<WipedEntry>> index;
  for (const WipedEntry& entry : reverse_table) {
    const std::string_view substitute = entry.first;
    if (substitute.empty()) continue;
    index[decode_utf8(substitute, 0, nullptr)].push_back(entry);
  }
  for (auto& [first, entries] : index) {
    std::sort(entries.begin(), entries.end(), [](const WipedEntry& a, const WipedEntry& b) {
      return a.first.size() != b.first.size() ? a.first.size() > b.first.size() : a.first < b.first;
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
    const WipedEntry* match = nullptr;
    if (const auto found = index.find(c); found != index.end()) {
      const std::string_view rest = text.substr(pos);
      for (const WipedEntry& entry : found->second) {
        if (rest.starts_with(entry.first)) {
          match = &entry;
          break;
        }
      }
    }
    if (match != nullptr) {
      result.text += match->second;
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
  if (!found) return std::nullopt;
  return std::string(found->second);
}

}  // namespace tavel
