// The toolkit belongs to the main thread; other threads hand it work through the main loop.
#pragma once

#include <functional>

namespace tavel::shell {

// Records the calling thread as the main thread; called once, when the application is built.
void mark_main_thread();

bool on_main_thread();

// Queues `task` for the main loop and returns at once. Safe from any thread; the task runs only
// once the loop runs, never on the caller's thread.
void post_to_main_thread(std::function<void()> task);

// Runs `task` on the main thread and waits for it to finish: directly when called there.
void run_on_main_thread(const std::function<void()>& task);

}  // namespace tavel::shell
