#pragma once

#include <memory>
#include <string>

namespace resizer {

namespace detail {
struct PendingNode;
}

// A result being written: a hidden temporary file in the target's folder, renamed over
// the target once whole, so the target is only ever the old file or the whole new one.
// Until then the temporary file is removed by the destructor, and by the handlers of
// removeOutputOnSignals should the process be stopped.
class OutputFile {
public:
    explicit OutputFile(const std::string& path); // throws Failure
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fd_; }
    // Closes the temporary file and renames it over the target; throws Failure. A target that exists
    // and is neither a regular file nor a link is refused, here and in the constructor.
    void commit();

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
    std::unique_ptr<detail::PendingNode> node_; // the temporary's entry for the signal handler
};

// SIGINT, SIGTERM and SIGHUP remove every temporary file being written, then end the process
// by the same signal. A signal the process was started ignoring stays ignored.
void removeOutputOnSignals();

} // namespace resizer
