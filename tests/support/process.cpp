/*
 * Runs built test programs as child processes and collects what they print, with helpers for a
 * scratch folder and a sorted folder listing. runProgram builds argv and the environment, forks,
 * points the child's stdout and stderr at two pipes, drains both until end of file, then reaps the
 * child and splits its wait status into an exit code or a signal. TempDir makes a unique folder
 * when built and deletes it with its contents when destroyed.
 */
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fixtures {

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args, const ChildSetup& setup)
{
    // Everything the child needs is prepared before fork: after it, only exec-safe calls.
    std::vector<std::string> environment;
    // Any inherited ASAN_OPTIONS is lifted out and rejoined with setup.asanOptions by a colon,
    // e.g. detect_leaks=0 plus abort_on_error=1 gives detect_leaks=0:abort_on_error=1; with none
    // inherited the variable is still passed, possibly empty.
    std::string asan = "ASAN_OPTIONS=";
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0)
            asan = *entry;
        else
            environment.emplace_back(*entry);
    }
    if (!setup.asanOptions.empty())
        asan += (asan.back() == '=' ? "" : ":") + setup.asanOptions;
    environment.push_back(asan);
    // envp and argv point into environment and argvText, which must not change before execve.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& argument : argvText)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the program after exec; the dup2 copies onto 1 and 2
    // lack the flag, so they survive.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // In the child execve does not search PATH, and exit code 127 reports a failed exec without
    // running the parent's exit handlers.
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        // Soft and hard limits are both set, so the program cannot raise them.
        if (setup.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The write ends are closed above so read returns 0 once the child closes its copies; both
    // pipes are polled together so a child filling one cannot stall while the other is read.
    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too, so a closed pipe reads 0 and is retired; a read error also
            // retires it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[8192];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, std::size_t(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // Retried on EINTR; the status then becomes an exit code, or -1 with the signal number.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string builtProgram(const std::string& name)
{
    return std::string(VARNOOK_BIN_DIR) + "/" + name;
}

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "varnook-test-XXXXXX").string();
    // mkdtemp replaces the Xs in place and creates the folder.
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Owner permissions are restored on the folder first so removal still works after a test
    // stripped them; errors are ignored so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator yields names in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace fixtures
