#include "shell/main_thread.h"

#include <glib.h>

#include <future>
#include <thread>

namespace tavel::shell {
namespace {

std::thread::id main_thread_id;

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void post_to_main_thread(std::function<void()> task) {
  // An idle source on the global default context: only the thread running the main loop
  // dispatches it (g_main_context_invoke would run the task here when the loop is not running).
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                  delete_task);
}

void run_on_main_thread(const std::function<void()>& task) {
  if (on_main_thread()) {
    task();
    return;
  }
  std::promise<void> done;
  post_to_main_thread([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace tavel::shell
