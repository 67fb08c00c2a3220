// run_measured REPORT [--term-after MS] PROGRAM [ARGUMENT...]: runs the program with this
// process's standard streams and writes "status signal peak-KiB wall-ms cpu-ms" to REPORT
// (cpu: user and system time, which a machine busy with other work does not stretch). A
// process inherits the memory peak of the one it was started from, so a test measures
// brunsk through this small program rather than starting it itself. With --term-after,
// the program gets SIGTERM after that many milliseconds (unless it has ended).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 125;
    const char* report = argv[1];
    int next = 2;
    long termAfter = -1;
    if (std::strcmp(argv[next], "--term-after") == 0 && argc > next + 2) {
        termAfter = std::strtol(argv[next + 1], nullptr, 10);
        next += 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return 125;
    if (pid == 0) {
        ::execv(argv[next], argv + next);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    bool ended = false;
    if (termAfter >= 0) {
        const timespec pause{termAfter / 1000, termAfter % 1000 * 1000000};
        ::nanosleep(&pause, nullptr);
        ended = ::wait4(pid, &status, WNOHANG, &usage) == pid;
        if (!ended)
            ::kill(pid, SIGTERM);
    }
    while (!ended && ::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 125;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::FILE* out = std::fopen(report, "w");
    if (!out)
        return 125;
    const long long cpuMs = (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    std::fprintf(out, "%d %d %ld %lld %lld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                 WIFSIGNALED(status) ? WTERMSIG(status) : 0, usage.ru_maxrss, static_cast<long long>(ms.count()),
                 cpuMs);
    return std::fclose(out) == 0 ? 0 : 125;
}
