// How the process hosting the engine keeps its heap between runs.
#pragma once

#include <cstddef>

namespace tavel {

// The most freed memory the top of the heap keeps for the next run; beyond it, the freed top goes
// back to the kernel. A run holds about six times its paste at its peak, the anonymize command
// about nine with its arguments and answer: a paste of up to some 50 MB runs entirely in memory
// that the runs before left.
inline constexpr std::size_t kKeptFreeHeapBytes = std::size_t{512} << 20;

// Keeps freed heap memory in the process, up to kKeptFreeHeapBytes at the heap's top, instead of
// handing it back to the kernel after every run, and serves every block from the heap rather than
// from a fresh mapping. A run over a large paste holds several times its size at its peak;
// returned to the kernel, all of it is faulted in again, page by page, by the next run, which on a
// virtual machine can cost as much as the run's own work. Below the top, freed blocks stay for
// reuse, as in any heap: what the process holds between runs is at most the largest run's peak.
// The session's originals and substitutes are wiped before their blocks go back to the heap
// (wiped_table.h, wiping_allocator.h), so what it keeps of them is zeros; the paste, the
// command's arguments and its answer are not wiped, and their freed blocks may keep their bytes
// until reused, as smaller blocks always did. Call once at start-up,
// before any run. Does nothing outside glibc.
void keep_heap_between_runs();

}  // namespace tavel
