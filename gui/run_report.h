#pragma once

#include "generator/album/album_settings.h"
#include "generator/run/run_host.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace generator {
class ProcessLauncher;
struct PageFragments;
} // namespace generator

namespace gui {

class FilledShape;
class StatusLine;

// The parts of the window a run reports through.
struct RunReportParts {
    QWidget* window = nullptr; // owns the title box and the messages
    StatusLine* status = nullptr;
    QLabel* photoCount = nullptr;
    FilledShape* gaugeFrame = nullptr;
    FilledShape* gaugeBar = nullptr;
    QPushButton* openAlbum = nullptr;
    QLineEdit* frameCount = nullptr;
    QPushButton* start = nullptr;
    QPushButton* stop = nullptr; // in the start button's place during a run
    // Everything the run read at its start, held until it ends.
    std::vector<QWidget*> heldDuringRun;
};

// The window's side of a run: it starts one album and shows how it goes (status, gauge,
// photos done, time left, busy controls, the title box, the problems, the ending), and
// tells the run when the person wants it stopped.
class RunReport : public QObject, public generator::RunHost {
    Q_OBJECT
public:
    // startable says whether the start button may come back at the end (photos listed);
    // liveOptions copies the options that may change mid-run into the run's settings.
    RunReport(RunReportParts parts, std::function<bool()> startable,
              std::function<void(generator::AlbumSettings&)> liveOptions, QObject* parent = nullptr);

    // Makes one album; returns once its jobs have ended and its ending is shown.
    void run(generator::AlbumSettings settings, const generator::PageFragments& fragments,
             generator::ProcessLauncher* standIn);
    bool isRunning() const { return running_; }
    // The run's jobs have ended; only its ending is being shown.
    bool jobsEnded() const { return jobsEnded_; }
    // The run launches nothing more, ends its running jobs and waits for them.
    void requestStop() { stopAsked_ = true; }
    bool stopAsked() const { return stopAsked_; }
    // The entry page of the last album made, complete or not; empty before.
    const QString& albumEntry() const { return albumEntry_; }
    // Shows text in the status line; during a run, after the time left.
    void showStatus(const QString& text);

    std::optional<std::string> askTitle() override;
    void setStatus(const std::string& text) override;
    void setProgress(int launched, int total) override;
    void setBusy(bool busy) override;
    void showFrameCount(const std::string& text) override;
    void yield() override;
    void setFinished(int finished, int total) override;
    void waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout) override;
    void runEnded(const generator::RunOutcome& outcome) override;
    void refreshLiveOptions(generator::AlbumSettings& settings) override;
    // The person's stop, or a stop signal (SIGINT, SIGTERM, SIGHUP).
    bool stopRequested() const override;

private:
    void showGauge(int done, int total);
    void showIncomplete(const generator::RunOutcome& outcome);

    RunReportParts parts_;
    std::function<bool()> startable_;
    std::function<void(generator::AlbumSettings&)> liveOptions_;

    generator::AlbumSettings settings_; // what the run under way started with
    QElapsedTimer clock_;               // from the run's first launch
    QString runStatus_;                 // the run's own status, which the time left precedes
    QString timeLeft_;
    QString albumEntry_;
    bool running_ = false;
    bool jobsEnded_ = false;
    bool stopAsked_ = false;
};

} // namespace gui
