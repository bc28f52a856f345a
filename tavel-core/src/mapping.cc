// The substitution mapping's own operations. Wiping needs no code here: replacing a table
// destroys its old entries, and their WipedStrings wipe themselves.
#include "tavel/session.h"

namespace tavel {

std::size_t ForwardKeyHash::operator()(ForwardKeyView key) const noexcept {
  const std::size_t label = hash(key.label);
  return label ^ (hash(key.value) + 0x9e3779b97f4a7c15ULL + (label << 6) + (label >> 2));
}

void reset_mapping(SessionMapping& mapping) { mapping = SessionMapping{}; }

std::uint64_t next_counter(SessionMapping& mapping, std::string_view name) {
  auto it = mapping.counters.find(name);
  if (it == mapping.counters.end()) it = mapping.counters.emplace(std::string(name), 0).first;
  return ++it->second;
}

}  // namespace tavel
