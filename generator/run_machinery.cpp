#include "run_machinery.h"

#include "album_layout.h"
#include "generation_run.h"
#include "job_pool.h"
#include "pacing.h"
#include "picture_record.h"
#include "run_host.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <system_error>

namespace generator {

namespace {

// Every picture the pages name must be there and not empty once its job has ended; a job
// that failed counts too, even when an earlier run's picture is still in its place. Each
// picture is checked as its job ends and only the problems are kept, so the memory of a
// run does not grow with the number of photos.
class PictureCheck {
public:
    void jobEnded(const SpawnLauncher::Job& job)
    {
        if (job.timedOut)
            problems_.push_back("réduction arrêtée, trop longue : " + job.commandLine);
        else if (job.exitStatus != 0)
            problems_.push_back("échec de la réduction ("
                                + (job.exitStatus < 0 ? std::string("arrêtée par un signal")
                                                      : "statut " + std::to_string(job.exitStatus))
                                + ") : " + job.commandLine);
        for (const std::string& picture : resizerOutputs(job.arguments))
            checkPicture(picture);
    }

    void checkPicture(const std::string& picture)
    {
        ++checked_;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(picture, error);
        if (error)
            problems_.push_back("image manquante : " + picture);
        else if (size == 0)
            problems_.push_back("image vide : " + picture);
    }

    int checked() const { return checked_; }
    std::vector<std::string> takeProblems() { return std::move(problems_); }

private:
    int checked_ = 0;
    std::vector<std::string> problems_;
};

// Passes everything to the host, except that the controls stay busy until the run's jobs
// have ended: a new run must not start while this one's pictures are still being made.
class JobsKeepBusy final : public RunHost {
public:
    explicit JobsKeepBusy(RunHost& host) : host_(host) {}

    std::string askTitle() override { return host_.askTitle(); }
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

// Hands each job to a stand-in, which has finished it when launch returns.
class StandInJobs final : public ProcessLauncher {
public:
    StandInJobs(ProcessLauncher& standIn, std::function<void(const SpawnLauncher::Job&)> ended)
        : standIn_(standIn), ended_(std::move(ended))
    {
    }

    void launch(const LaunchRequest& request) override
    {
        standIn_.launch(request);
        SpawnLauncher::Job job;
        job.commandLine = request.commandLine;
        job.arguments = request.arguments;
        job.exitStatus = 0;
        ++finished_;
        ended_(job);
    }

    int finished() const { return finished_; }

private:
    ProcessLauncher& standIn_;
    std::function<void(const SpawnLauncher::Job&)> ended_;
    int finished_ = 0;
};

// Gives each job its time limit, from the size of the photo it reads.
class TimedJobs final : public ProcessLauncher {
public:
    TimedJobs(ProcessLauncher& launcher, double scale) : launcher_(launcher), scale_(scale) {}

    void launch(const LaunchRequest& request) override
    {
        LaunchRequest timed = request;
        std::error_code error;
        const std::uintmax_t bytes =
            request.arguments.size() > 1 ? std::filesystem::file_size(request.arguments[1], error) : 0;
        const auto limit = resizerTimeLimit(error ? 0 : bytes);
        timed.timeLimit = std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(limit.count()) * scale_));
        launcher_.launch(timed);
    }

private:
    ProcessLauncher& launcher_;
    double scale_;
};

// Starts only the jobs whose pictures are not up to date, and records the pictures made.
class RecordedJobs final : public ProcessLauncher {
public:
    RecordedJobs(ProcessLauncher& launcher, const std::string& webFolder, bool remakeAll,
                 std::function<void(const std::vector<std::string>&)> skipped)
        : launcher_(launcher)
        , webFolder_(webFolder)
        , old_(remakeAll ? PictureRecord{} : PictureRecord::read(webFolder))
        , skipped_(std::move(skipped))
    {
    }

    void launch(const LaunchRequest& request) override
    {
        const std::vector<std::string> outputs = resizerOutputs(request.arguments);
        const std::string& photo = request.arguments.at(1);
        bool upToDate = !outputs.empty();
        for (std::size_t i = 0; i < outputs.size() && upToDate; ++i)
            upToDate = old_.upToDate(webFolder_, outputs[i], photo, sizeAt(request.arguments, i));
        if (upToDate) {
            for (const std::string& output : outputs)
                made_.keep(webFolder_, output, old_);
            skipped_(outputs);
            return;
        }
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            PictureSource source;
            if (photoSource(photo, sizeAt(request.arguments, i), source))
                pending_[outputs[i]] = source;
        }
        launcher_.launch(request);
    }

    void jobEnded(const SpawnLauncher::Job& job)
    {
        for (const std::string& output : resizerOutputs(job.arguments)) {
            const auto found = pending_.find(output);
            if (found == pending_.end())
                continue;
            if (job.exitStatus == 0)
                made_.note(webFolder_, output, found->second);
            pending_.erase(found);
        }
    }

    // Saves what the next run may skip; the album is whole without it.
    void save() const
    {
        try {
            made_.write(webFolder_);
        } catch (const std::exception&) {
        }
    }

private:
    static int sizeAt(const std::vector<std::string>& arguments, std::size_t output)
    {
        try {
            return std::stoi(arguments.at(output * 2 + (output == 0 ? 0 : 1)));
        } catch (const std::exception&) {
            return 0;
        }
    }

    ProcessLauncher& launcher_;
    std::string webFolder_;
    PictureRecord old_;
    PictureRecord made_;
    std::map<std::string, PictureSource> pending_;
    std::function<void(const std::vector<std::string>&)> skipped_;
};

std::string entryPageOf(const AlbumSettings& settings)
{
    const std::string entry = settings.webFolder
        + (settings.pageFormat == PageFormat::noFrames ? kStartPage : kIndexFile);
    std::error_code error;
    const std::filesystem::path page = std::filesystem::absolute(entry, error);
    return error ? entry : page.string();
}

} // namespace

std::chrono::milliseconds resizerTimeLimit(std::uintmax_t photoBytes)
{
    using namespace std::chrono_literals;
    return 10s + std::chrono::milliseconds(std::min<std::uintmax_t>(photoBytes / 100, 1'000'000'000));
}

std::vector<std::string> resizerOutputs(const std::vector<std::string>& arguments)
{
    std::vector<std::string> outputs;
    for (std::size_t i = 2; i < arguments.size(); i += 2)
        outputs.push_back(arguments[i]);
    return outputs;
}

RunOutcome makeAlbum(AlbumSettings& settings, RunHost& host, const PageFragments& fragments, const RunSetup& setup)
{
    SpawnLauncher spawner(setup.jobOutput);
    const bool clock = setup.pacing == Pacing::clock;
    const int slots = clock ? 0 : (setup.maxJobs > 0 ? setup.maxJobs : processorCount());
    JobsKeepBusy runHost(host);
    JobPool pool(spawner, runHost, slots);
    ClockPacing clockPacing(setup.clockRate ? *setup.clockRate : proc1(),
                            [&](ClockPacing::Clock::time_point until) { pool.idleUntil(until); });
    NoPausePacing noPause;
    LaunchPacing& pacing = clock ? static_cast<LaunchPacing&>(clockPacing) : noPause;

    // Jobs go through the record (up-to-date pictures are skipped), then get their time
    // limit, then go to the pool (or to a stand-in).
    PictureCheck pictures;
    const int totalJobs = static_cast<int>(settings.photoFiles.size()) * settings.imagesPerPhoto();
    int finished = 0;
    int upToDate = 0;
    std::optional<RecordedJobs> recorded;
    const auto jobEnded = [&](const SpawnLauncher::Job& job) {
        recorded->jobEnded(job);
        pictures.jobEnded(job);
        host.setFinished(++finished, totalJobs);
    };
    const auto skipped = [&](const std::vector<std::string>& outputs) {
        for (const std::string& output : outputs)
            pictures.checkPicture(output);
        upToDate += static_cast<int>(outputs.size());
        host.setFinished(++finished, totalJobs);
    };
    spawner.onJobEnded = jobEnded;
    TimedJobs timedPool(pool, setup.jobTimeScale);
    std::optional<StandInJobs> standIn;
    if (setup.standIn)
        standIn.emplace(*setup.standIn, jobEnded);
    recorded.emplace(standIn ? static_cast<ProcessLauncher&>(*standIn) : timedPool, settings.webFolder,
                     setup.remakeAll, skipped);

    RunOutcome outcome;
    try {
        GenerationRun(settings, runHost, {fragments, *recorded, pacing});
        if (host.stopRequested())
            outcome.ending = RunOutcome::Ending::stopped;
    } catch (const std::exception& error) {
        // The status line told it already; the jobs launched still end before the run does.
        outcome.ending = RunOutcome::Ending::failed;
        outcome.error = error.what();
    }
    pool.waitForAll();
    if (host.stopRequested())
        outcome.ending = RunOutcome::Ending::stopped;
    recorded->save();

    if (outcome.ending == RunOutcome::Ending::complete && settings.backgroundMode == BackgroundMode::image)
        pictures.checkPicture(settings.webFolder + kBackgroundFile);
    outcome.checkedPictures = pictures.checked();
    outcome.upToDatePictures = upToDate;
    outcome.problems = pictures.takeProblems();
    if (outcome.ending == RunOutcome::Ending::complete && !outcome.problems.empty())
        outcome.ending = RunOutcome::Ending::incomplete;
    outcome.entryPage = entryPageOf(settings);
    host.setBusy(false);
    host.runEnded(outcome);
    return outcome;
}

} // namespace generator
