/*
 * One mutex guards a map from type_index to type-erased shared pointers; try_emplace keeps the
 * first value of a type and drops later ones.
 */
#include "managed_state.h"

#include <utility>

namespace tavel {

bool ManagedState::insert(std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(mutex_);
  return values_.try_emplace(type, std::move(value)).second;
}

std::shared_ptr<void> ManagedState::lookup(std::type_index type) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(type);
  return found == values_.end() ? nullptr : found->second;
}

}  // namespace tavel
