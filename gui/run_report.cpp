#include "gui/run_report.h"

#include "gui/filled_shape.h"
#include "gui/folder_lists.h"
#include "gui/run_texts.h"
#include "gui/status_line.h"

#include "generator/jobs/stop_signals.h"
#include "generator/run/generation_run.h"
#include "generator/run/run_machinery.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>

namespace gui {

namespace {

// The bar of the progress gauge rises at most 2500 twips (15 per pixel) from its base.
constexpr double kGaugeTwips = 2500;
constexpr double kTwipsPerPixel = 15;

// A few photos first, or the estimate says little.
constexpr int kPhotosBeforeEstimate = 3;

} // namespace

RunReport::RunReport(RunReportParts parts, std::function<bool()> startable,
                     std::function<void(generator::AlbumSettings&)> liveOptions, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), startable_(std::move(startable)), liveOptions_(std::move(liveOptions))
{
}

void RunReport::run(generator::AlbumSettings settings, const generator::PageFragments& fragments,
                    generator::ProcessLauncher* standIn)
{
    parts_.openAlbum->hide();
    albumEntry_.clear();
    settings_ = settings;
    runStatus_.clear();
    clock_.invalidate();
    timeLeft_.clear();
    running_ = true;
    jobsEnded_ = false;
    stopAsked_ = false;
    generator::RunSetup setup;
    setup.standIn = standIn;
    generator::makeAlbum(settings, *this, fragments, setup);
    running_ = false;
    timeLeft_.clear();
}

std::optional<std::string> RunReport::askTitle()
{
    QInputDialog box(parts_.window);
    box.setObjectName(QStringLiteral("titleBox"));
    box.setWindowTitle(QString::fromUtf8(generator::kTitleCaption));
    box.setLabelText(QString::fromUtf8(generator::kTitlePrompt));
    box.setTextValue(QString::fromUtf8(generator::kTitlePreset));
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue().toStdString();
}

void RunReport::setStatus(const std::string& text)
{
    runStatus_ = QString::fromStdString(text);
    showStatus(runStatus_);
}

void RunReport::showStatus(const QString& text)
{
    // During a run the time left comes first, where a long file name cannot push it out.
    const bool withTimeLeft = running_ && !jobsEnded_ && !timeLeft_.isEmpty() && !text.isEmpty();
    parts_.status->show(withTimeLeft ? timeLeft_ + QStringLiteral(" — ") + text : text);
}

void RunReport::setProgress(int launched, int total)
{
    // The gauge follows finished pictures: a launch says little when the pool starts a
    // job as soon as one ends. The time left counts from the first launch, not from the
    // title box.
    (void)launched;
    (void)total;
    if (!clock_.isValid())
        clock_.start();
}

void RunReport::showGauge(int done, int total)
{
    if (total <= 0)
        return;
    const QRect frame = parts_.gaugeFrame->geometry();
    const int base = frame.top() + qRound(kGaugeTwips / kTwipsPerPixel);
    const double share = std::clamp(double(done) / total, 0.0, 1.0);
    const int height = qRound(kGaugeTwips * share / kTwipsPerPixel);
    parts_.gaugeBar->setGeometry(frame.left(), base - height, frame.width(), height);
}

void RunReport::setBusy(bool busy)
{
    // The stop button takes the start button's place, and its focus.
    const bool startFocused = parts_.start->hasFocus();
    const bool stopFocused = parts_.stop->hasFocus();
    parts_.stop->setEnabled(busy);
    parts_.stop->setVisible(busy);
    parts_.start->setVisible(!busy);
    if (busy && startFocused)
        parts_.stop->setFocus(Qt::OtherFocusReason);
    for (QWidget* control : parts_.heldDuringRun)
        control->setEnabled(!busy);
    if (!busy) {
        parts_.start->setEnabled(startable_());
        if (stopFocused && parts_.start->isEnabled())
            parts_.start->setFocus(Qt::OtherFocusReason);
    }
    FilledShape* frame = parts_.gaugeFrame;
    FilledShape* bar = parts_.gaugeBar;
    if (busy)
        bar->setGeometry(frame->x(), frame->y(), frame->width(), 1);
    frame->setVisible(busy);
    bar->setVisible(busy);
}

void RunReport::showFrameCount(const std::string& text)
{
    parts_.frameCount->setText(QString::fromStdString(text));
}

void RunReport::yield()
{
    QCoreApplication::processEvents();
}

void RunReport::waitForEvents(std::span<const int> wakeFds, std::chrono::milliseconds timeout)
{
    // A job that ends, or the timeout, is an event like any other: the loop sleeps until
    // one of them or the user's next action.
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (const int fd : wakeFds) {
        auto& notifier = notifiers.emplace_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
        // An ended job's descriptor stays readable until it is reaped after this wait: a
        // modal box opened meanwhile (the close question) must not spin on it.
        QSocketNotifier* self = notifier.get();
        connect(self, &QSocketNotifier::activated, self, [self] { self->setEnabled(false); });
    }
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void RunReport::setFinished(int finished, int total)
{
    showGauge(finished, total);
    // Pictures are counted as they end; every photo has as many, so the photos done are
    // the whole share of them.
    const auto photos = static_cast<int>(settings_.photoFiles.size());
    if (photos <= 0 || total <= 0)
        return;
    const int done = int(qint64(finished) * photos / total);
    const QString count = QStringLiteral("%1 / %2 photos").arg(done).arg(photos);
    parts_.photoCount->setText(count);
    parts_.gaugeBar->setMeasure(done, photos, count);
    if (!clock_.isValid())
        clock_.start();
    timeLeft_ = done >= kPhotosBeforeEstimate ? timeLeftText(clock_.elapsed(), done, photos) : QString();
    if (!runStatus_.isEmpty())
        showStatus(runStatus_);
}

void RunReport::runEnded(const generator::RunOutcome& outcome)
{
    using Ending = generator::RunOutcome::Ending;
    // Its jobs have ended: closing while its message is shown stops nothing.
    jobsEnded_ = true;
    timeLeft_.clear();
    if (outcome.ending == Ending::complete || outcome.ending == Ending::incomplete) {
        albumEntry_ = fromNative(outcome.entryPage);
        parts_.openAlbum->show();
    }
    switch (outcome.ending) {
    case Ending::complete:
        parts_.status->show(completeStatus(outcome, static_cast<int>(settings_.photoFiles.size())),
                            StatusLine::Tone::success, checkedPicturesText(outcome));
        return;
    case Ending::incomplete: showIncomplete(outcome); return;
    case Ending::failed:
        if (parts_.window->isVisible())
            QMessageBox::warning(parts_.window, parts_.window->windowTitle(), parts_.status->text());
        return;
    case Ending::stopped:
        showStatus(QString::fromUtf8(generator::kRunStoppedStatus)
                   + QStringLiteral(" : l'album est incomplet ; relancez la réalisation pour le finir (les images "
                                    "faites sont gardées)"));
        return;
    case Ending::cancelled: showStatus(QString::fromUtf8(generator::kRunCancelledStatus)); return;
    }
}

void RunReport::showIncomplete(const generator::RunOutcome& outcome)
{
    const int failedPhotos = failedPhotoCount(outcome.problems, settings_);
    const auto problems = static_cast<int>(outcome.problems.size());
    const auto photos = static_cast<int>(settings_.photoFiles.size());
    showStatus(QStringLiteral("album incomplet : %1 sur %2 ; il est dans « %3 »")
                   .arg(failureText(failedPhotos, problems))
                   .arg(photos)
                   .arg(QFileInfo(albumEntry_).absolutePath()));
    if (!parts_.window->isVisible())
        return;
    QMessageBox box(QMessageBox::Warning, parts_.window->windowTitle(),
                    incompleteMessage(outcome, photos, failedPhotos), QMessageBox::Ok, parts_.window);
    // Every problem, for an album with more than the message names.
    QStringList all;
    for (const std::string& problem : outcome.problems)
        all.push_back(QString::fromStdString(problem));
    box.setDetailedText(all.join(QLatin1Char('\n')));
    box.exec();
}

void RunReport::refreshLiveOptions(generator::AlbumSettings& settings)
{
    liveOptions_(settings);
}

bool RunReport::stopRequested() const
{
    return stopAsked_ || generator::stopSignal() != 0;
}

} // namespace gui
