// Values handed to the window shell for the life of the process and found again by their type:
// the application state, the clipboard service, the global-shortcut service. Free of any toolkit
// type so the commands can look their state up without depending on the shell.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace tavel {

// Thread-safe. Values are never removed: a found pointer stays valid until the process ends.
// Not copyable (it owns the values).
class ManagedState {
 public:
  ManagedState() = default;
  ManagedState(const ManagedState&) = delete;
  ManagedState& operator=(const ManagedState&) = delete;

  // Takes `value` as the one value of type T. Answers false, and drops `value`, when a value of
  // that type is already managed.
  template <typename T>
  bool manage(std::unique_ptr<T> value) {
    return insert(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value)));
  }

  // The value of type T, or nullptr when none is managed.
  template <typename T>
  T* find() const {
    return static_cast<T*>(lookup(std::type_index(typeid(T))).get());
  }

  // The same, for holders that may outlive the call (a worker thread): shares the ownership.
  template <typename T>
  std::shared_ptr<T> find_shared() const {
    std::shared_ptr<void> value = lookup(std::type_index(typeid(T)));
    return std::shared_ptr<T>(value, static_cast<T*>(value.get()));
  }

 private:
  bool insert(std::type_index type, std::shared_ptr<void> value);
  std::shared_ptr<void> lookup(std::type_index type) const;

  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace tavel
