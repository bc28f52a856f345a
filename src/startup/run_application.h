// The whole process entry: the program's main function does nothing but call it.
#pragma once

namespace tavel {

// Prepares the process (closed standard descriptors reopened on /dev/null, SIGPIPE ignored),
// builds the shell with its clipboard and global-shortcut services, the start-up hook, the command
// dispatcher and the application manifest, and runs the event loop until the window is closed.
// Never returns; a failed start aborts with "l'application n'a pas pu démarrer: <reason>" on
// standard error.
[[noreturn]] void run_application();

}  // namespace tavel
