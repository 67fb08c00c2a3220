#pragma once

#include "generator/run/run_host.h"

namespace generator {

// Passes everything to the host, except that the controls stay busy until the run's jobs
// have ended: a new run must not start while this one's pictures are still being made.
class JobsKeepBusy final : public RunHost {
public:
    explicit JobsKeepBusy(RunHost& host) : host_(host) {}

    std::optional<std::string> askTitle() override { return host_.askTitle(); }
    void setStatus(const std::string& text) override { host_.setStatus(text); }
    void setProgress(int launched, int total) override { host_.setProgress(launched, total); }
    void setFinished(int finished, int total) override { host_.setFinished(finished, total); }
    void setBusy(bool busy) override
    {
        if (busy)
            host_.setBusy(true);
    }
    void showFrameCount(const std::string& text) override { host_.showFrameCount(text); }
    void yield() override { host_.yield(); }
    void waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout) override
    {
        host_.waitForEvents(wakeFds, timeout);
    }
    void refreshLiveOptions(AlbumSettings& settings) override { host_.refreshLiveOptions(settings); }
    bool stopRequested() const override { return host_.stopRequested(); }

private:
    RunHost& host_;
};

} // namespace generator
