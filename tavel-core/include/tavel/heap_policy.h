// How the process hosting the engine keeps its heap between runs.
#pragma once

namespace tavel {

// Keeps freed heap memory in the process, up to a bound, instead of handing it back to the kernel
// after every run, and serves blocks up to 32 MiB from the heap rather than from fresh mappings.
// A run over a large paste holds several times its size at its peak; returned to the kernel, all
// of it is faulted in again, page by page, by the next run, which on a virtual machine can cost as
// much as the run's own work. Call once at start-up, before any run. Does nothing outside glibc.
void keep_heap_between_runs();

}  // namespace tavel
