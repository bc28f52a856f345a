#include "startup/run_application.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include "shell/application.h"
#include "shell/clipboard.h"
#include "shell/fault.h"
#include "shell/global_shortcut.h"
#include "startup/build_app_manifest.h"
#include "startup/command_handler.h"
#include "startup/page_assets.h"
#include "startup/setup_application.h"

namespace tavel {
namespace {

constexpr std::size_t kManifestStackBytes = 8 * 1024 * 1024;

// A file opened later must never get one of these numbers (and then receive stray output).
void open_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number: this one.
    if (open("/dev/null", O_RDWR) != fd) shell::fatal("cannot open /dev/null");
  }
}

void* build_manifest(void* slot) {
  *static_cast<std::optional<shell::AppManifest>*>(slot) = build_app_manifest(page_asset_table());
  return nullptr;
}

// Built on a thread of its own with a generous stack, then joined; the manifest is not kept
// anywhere else.
shell::AppManifest build_manifest_on_large_stack() {
  std::optional<shell::AppManifest> manifest;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kManifestStackBytes);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_manifest, &manifest);
  pthread_attr_destroy(&attributes);
  if (created != 0) shell::fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*manifest);
}

}  // namespace

void run_application() {
  open_closed_standard_descriptors();
  std::signal(SIGPIPE, SIG_IGN);

  shell::Builder builder;
  builder.add_service(shell::clipboard_service());
  builder.add_service(shell::global_shortcut_service());
  builder.set_setup_hook(setup_application);
  builder.set_command_handler(command_handler(builder.state()));

  auto app = builder.build(build_manifest_on_large_stack());
  if (!app) shell::fail_start(app.error());
  app.value()->run();
}

}  // namespace tavel
