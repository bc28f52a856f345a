// The application's one piece of mutable state, behind one mutex. The start-up hook builds it,
// the window shell owns it for the life of the process, and every command but `app_info` reaches
// it through lock_app_state.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "state/backend_selection.h"
#include "tavel/config.h"
#include "tavel/session.h"

namespace tavel {

struct CachedSelection {
  std::string fingerprint;
  BackendSelection selection;
};

struct AppState {
  AppState(Session session, TavelConfig settings, std::filesystem::path settings_path,
           std::optional<std::string> load_warning);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  // Wipes the session's originals and substitutes before anything else is released.
  ~AppState();

  Session session;
  // The settings as loaded at start or last saved; a copy separate from session.config.
  TavelConfig settings;
  std::filesystem::path settings_path;
  // Taken (returned once, then emptied) by get_settings.
  std::optional<std::string> load_warning;
  // Exactly one of the two is filled once a selection was made: a selection without alerts with
  // the fingerprint of the settings it was made for, or the last one with alerts (never reused).
  std::optional<CachedSelection> cached_selection;
  std::optional<BackendSelection> fallback_selection;

  // The selection the commands use: the cached one when present, else the fallback.
  const BackendSelection& current_selection() const;
};

// The state and its mutex, as the shell holds it.
class SharedAppState {
 public:
  template <typename... Args>
  explicit SharedAppState(Args&&... args) : state_(std::forward<Args>(args)...) {}

 private:
  friend class AppStateGuard;
  std::mutex mutex_;
  AppState state_;
};

// Exclusive access to every field while alive; commands scope it so nothing slow or external
// (report, clipboard, network) runs under it. Not copyable.
class AppStateGuard {
 public:
  explicit AppStateGuard(SharedAppState& shared) : lock_(shared.mutex_), state_(shared.state_) {}
  AppState& operator*() const { return state_; }
  AppState* operator->() const { return &state_; }

 private:
  std::unique_lock<std::mutex> lock_;
  AppState& state_;
};

// Waits for the mutex; never fails (a fault inside a locked section ends the process).
inline AppStateGuard lock_app_state(SharedAppState& shared) { return AppStateGuard(shared); }

}  // namespace tavel
