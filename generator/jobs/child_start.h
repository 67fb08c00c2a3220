#pragma once

#include <utility>
#include <vector>

#include <sys/types.h>

namespace generator {

// What a job's process is given between its start and its exec.
struct ChildStart {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int input = -1;  // becomes its standard input
    int output = -1; // its standard output; -1 keeps ours
    int error = -1;  // its standard error; -1 keeps ours
    // Descriptors handed on, as (ours, its number), done in order; the child's numbers are
    // above 2 and ours above every one of them. Every other descriptor above 2 is closed.
    std::vector<std::pair<int, int>> handedOn;
};

// Starts the program (vfork and exec). The child leads a process group of its own, starts with
// every signal at its default action but SIGXFSZ (ignored stays ignored: a host that ignores
// it wants a file-size limit to fail the write) and none blocked, and gets SIGKILL when the
// thread that started it ends: a job never outlives its run, however the run ends. Both
// front ends start their jobs from their main thread, which lasts as long as the process.
// Returns 0 and sets pid once the program runs; otherwise the errno of the fork or exec.
int startChild(const ChildStart& start, pid_t& pid);

} // namespace generator
