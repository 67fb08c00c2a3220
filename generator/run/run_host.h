#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>

namespace generator {

struct AlbumSettings;
struct RunOutcome;

// The title box's texts, shared by every host.
inline constexpr const char* kTitlePrompt = "quel titre voulez vous donner à la production";
inline constexpr const char* kTitleCaption = "générateur album photo";
inline constexpr const char* kTitlePreset = "mes vacances 2001";

// Unwinds a run whose host asked it to stop; only GenerationRun catches it.
struct RunStopped {};
// Unwinds a run whose title was cancelled: nothing has been written yet.
struct RunCancelled {};

// What a generation run needs from whoever started it: the window, or a console host.
// Every call comes on the run's own thread.
class RunHost {
public:
    virtual ~RunHost() = default;

    // The album title typed (possibly empty), or nothing when the person cancels: the run
    // then ends before anything is written.
    virtual std::optional<std::string> askTitle() = 0;
    virtual void setStatus(const std::string& text) = 0;
    // launched of total resizer jobs; total is at least 1 whenever this is called.
    virtual void setProgress(int launched, int total) = 0;
    // finished of total resizer jobs, as jobs end.
    virtual void setFinished(int finished, int total) { (void)finished, (void)total; }
    virtual void setBusy(bool busy) = 0;
    virtual void showFrameCount(const std::string& text) = 0;
    // Handles pending events and returns at once.
    virtual void yield() = 0;
    // Sleeps until the host has handled an event, one of wakeFds is readable (a job
    // ended) or the timeout has passed, whichever comes first; never spins.
    virtual void waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout) = 0;
    // Lets the host copy into the settings what the user changed during the run (check
    // boxes, FTP texts); writers call it before each photo.
    virtual void refreshLiveOptions(AlbumSettings& settings) { (void)settings; }
    // True once the run should end early (the window was closed, a signal came): the run
    // stops before its next launch or page, a pause ends, and running jobs are ended.
    virtual bool stopRequested() const { return false; }
    // The run is over, its jobs have ended and every picture has been checked.
    virtual void runEnded(const RunOutcome& outcome) { (void)outcome; }
};

} // namespace generator
