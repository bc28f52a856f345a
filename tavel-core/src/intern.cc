#include "intern.h"

#include <functional>
#include <mutex>
#include <set>

namespace tavel {

const std::string& intern(std::string_view text) {
  static std::mutex mutex;
  // Never destroyed, and its nodes never move: records in other static objects keep their views.
  static auto* const texts = new std::set<std::string, std::less<>>();
  const std::lock_guard lock(mutex);
  auto found = texts->find(text);
  if (found == texts->end()) found = texts->emplace(text).first;
  return *found;
}

}  // namespace tavel
