/*
 * Turns SIGINT, SIGTERM and SIGHUP into a recorded signal number plus one byte on a non-blocking
 * pipe, so a poll on the pipe's read end wakes; endByStopSignal later re-raises that signal with
 * its default action.
 */
#include "generator/jobs/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace generator {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
int gPipe[2] = {-1, -1};

extern "C" void noteStopSignal(int signal)
{
    // The handler saves and restores errno so the code it interrupted sees no change from write().
    const int saved = errno;
    gStopSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void catchStopSignals()
{
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gPipe[0] = gPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a sleep in poll() wakes at once to stop the run.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

int stopSignal()
{
    return gStopSignal;
}

int stopSignalDescriptor()
{
    return gPipe[0];
}

void drainStopSignalDescriptor()
{
    char bytes[64];
    // Reads until read() returns 0 or fails, as the non-blocking pipe does once it is empty, so
    // any number of queued bytes is cleared.
    while (gPipe[0] >= 0 && ::read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
}

void endByStopSignal()
{
    if (const int signal = gStopSignal; signal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace generator
