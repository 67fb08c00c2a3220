#pragma once

#include "generator/jobs/stop_signals.h"
#include "generator/run/run_host.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace headless {

// The host of a run without a window: each status text becomes a line, and on a terminal
// a progress bar of launched and finished jobs stays under the last line. Waiting sleeps
// in poll() on the jobs' end descriptors.
class ConsoleHost final : public generator::RunHost {
public:
    ConsoleHost(std::string title, std::FILE* out, bool terminal);

    // The files an album tree left out are named one a line, not only counted.
    void nameLeftOut(bool names) { nameLeftOut_ = names; }

    std::optional<std::string> askTitle() override { return title_; }
    void setStatus(const std::string& text) override;
    void setProgress(int launched, int total) override;
    void setFinished(int finished, int total) override;
    void setBusy(bool) override {}
    void showFrameCount(const std::string& text) override { frameCount_ = text; }
    void yield() override {}
    void waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout) override;
    bool stopRequested() const override { return generator::stopSignal() != 0; }
    void runEnded(const generator::RunOutcome& outcome) override;

    // 0 album complete, 1 the run failed, stopped or pictures are missing.
    int exitStatus() const { return exitStatus_; }
    const std::string& frameCount() const { return frameCount_; }

private:
    void drawBar();
    void eraseBar();
    void endProgress();

    std::string title_;
    std::FILE* out_;
    bool terminal_;    // names are escaped
    bool progressBar_; // until the run has ended
    bool barShown_ = false;
    bool nameLeftOut_ = false;
    int launched_ = 0;
    int total_ = 0;
    int finished_ = 0;
    int exitStatus_ = 0;
    std::string frameCount_;
    bool waitingForFolder_ = false; // since the run said another album holds its folder
};

// A line for stderr: "varnook : " + text, flushing stdout first so the two keep their order.
void printError(const std::string& text);

// Text as a terminal should show it: control characters (C0, DEL, C1) written as \xHH so a
// file name cannot move the cursor, retitle or clear the screen. Other text is unchanged.
std::string escapedForTerminal(std::string_view text);

} // namespace headless
