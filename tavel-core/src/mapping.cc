// The substitution mapping's own operations. Wiping needs no code here: a wiped table moved over
// wipes the texts it held.
#include "tavel/session.h"

namespace tavel {

void reset_mapping(SessionMapping& mapping) { mapping = SessionMapping{}; }

std::uint64_t next_counter(SessionMapping& mapping, std::string_view name) {
  auto it = mapping.counters.find(name);
  if (it == mapping.counters.end()) it = mapping.counters.emplace(std::string(name), 0).first;
  return ++it->second;
}

}  // namespace tavel
