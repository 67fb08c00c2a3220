#include "run_machinery.h"

#include "album_layout.h"
#include "generation_run.h"
#include "job_pool.h"
#include "modern_run.h"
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

// Appends a size and its output to a resizer job's arguments; the first pair comes with the
// input between them.
void addResizerOutput(std::vector<std::string>& arguments, const std::string& size, const std::string& input,
                      const std::string& output)
{
    if (arguments.empty())
        arguments = {size, input, output};
    else
        arguments.insert(arguments.end(), {size, output});
}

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
        ended_(job);
    }

private:
    ProcessLauncher& standIn_;
    std::function<void(const SpawnLauncher::Job&)> ended_;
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

// One job per photo makes every picture the album needs of it, from one decode, in the
// order the pages first need them. The first writer to launch (it walks every photo before
// the next writer starts) starts the photo's job; the later launch places of the photo
// start nothing, their picture is on its way.
class OneJobPerPhoto final : public ProcessLauncher {
public:
    OneJobPerPhoto(ProcessLauncher& launcher, const AlbumSettings& settings)
        : launcher_(launcher), webFolder_(settings.webFolder), kinds_(pictureKinds(settings.pageFormat))
    {
    }

    void launch(const LaunchRequest& request) override
    {
        const std::filesystem::path output(request.arguments.at(2));
        const std::string folder = output.parent_path().string();
        if (firstFolder_.empty()) {
            firstFolder_ = folder;
            // The run makes the later writers' folders only when it reaches them; their
            // pictures are made now. (Links in their place were refused before.)
            for (const PictureKind& kind : kinds_) {
                std::error_code ignored; // a folder that cannot be made fails its pictures, named
                std::filesystem::create_directory(webFolder_ + kind.subFolder, ignored);
            }
        }
        if (folder != firstFolder_)
            return;
        LaunchRequest job = request;
        job.arguments = {};
        for (const PictureKind& kind : kinds_) {
            addResizerOutput(job.arguments, std::to_string(kind.size), request.arguments.at(1),
                             albumSubFolder(webFolder_, kind.subFolder) + output.filename().string());
        }
        job.commandLine = resizerCommandLine(job.program, job.arguments);
        launcher_.launch(job);
    }

private:
    ProcessLauncher& launcher_;
    std::string webFolder_;
    std::vector<PictureKind> kinds_;
    std::string firstFolder_;
};

// Starts only the jobs whose pictures are not up to date, and records the pictures made.
class RecordedJobs final : public ProcessLauncher {
public:
    RecordedJobs(ProcessLauncher& launcher, const std::string& webFolder, bool remakeAll,
                 std::function<void(const std::vector<std::string>&)> skipped)
        : launcher_(launcher)
        , webFolder_(webFolder)
        , old_(remakeAll ? PictureRecord{} : PictureRecord::read(webFolder))
        , made_(webFolder)
        , skipped_(std::move(skipped))
    {
    }

    // Pictures up to date are left out of the job; a job left with none is not started.
    void launch(const LaunchRequest& request) override
    {
        used_ = true;
        const std::string& photo = request.arguments.at(1);
        LaunchRequest stale = request;
        stale.arguments = {};
        std::vector<std::string> upToDate;
        // size, input, output, then further size/output pairs
        for (std::size_t outputAt = 2; outputAt < request.arguments.size(); outputAt += 2) {
            const std::size_t sizeAt = outputAt == 2 ? 0 : outputAt - 1;
            const std::string& size = request.arguments[sizeAt];
            const std::string& output = request.arguments[outputAt];
            if (old_.upToDate(webFolder_, output, photo, sizeOf(size))) {
                old_.keep(webFolder_, output, made_);
                upToDate.push_back(output);
                continue;
            }
            PictureSource source;
            if (photoSource(photo, sizeOf(size), source))
                pending_[output] = source;
            addResizerOutput(stale.arguments, size, photo, output);
        }
        if (!upToDate.empty())
            skipped_(upToDate);
        if (stale.arguments.empty())
            return;
        if (stale.arguments.size() != request.arguments.size())
            stale.commandLine = resizerCommandLine(stale.program, stale.arguments);

        launcher_.launch(stale);
    }

    void jobEnded(const SpawnLauncher::Job& job)
    {
        for (const std::string& output : resizerOutputs(job.arguments)) {
            const auto found = pending_.find(output);
            if (found == pending_.end())
                continue;
            if (job.exitStatus == 0)
                made_.note(output, found->second);
            pending_.erase(found);
        }
    }

    // Saves what the next run may skip; the album is whole without it. A run that made no
    // picture (refused, stopped at once) leaves the web folder as it was.
    void save()
    {
        if (used_)
            made_.commit();
    }

private:
    static int sizeOf(const std::string& text)
    {
        try {
            return std::stoi(text);
        } catch (const std::exception&) {
            return 0;
        }
    }

    ProcessLauncher& launcher_;
    std::string webFolder_;
    PictureRecord old_;
    PictureRecordWriter made_;
    std::map<std::string, PictureSource> pending_;
    std::function<void(const std::vector<std::string>&)> skipped_;
    bool used_ = false;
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

    // Launches are grouped by photo, lose the pictures the record shows up to date, get
    // their time limit, then go to the pool (or to a stand-in).
    PictureCheck pictures;
    // The modern album knows its count only once it has read its photos' sizes.
    int totalJobs = static_cast<int>(settings.photoFiles.size()) * settings.imagesPerPhoto();
    int finished = 0;
    int upToDate = 0;
    std::optional<RecordedJobs> recorded;
    const auto jobEnded = [&](const SpawnLauncher::Job& job) {
        recorded->jobEnded(job);
        pictures.jobEnded(job);
        finished += static_cast<int>(resizerOutputs(job.arguments).size());
        host.setFinished(finished, totalJobs);
    };
    const auto skipped = [&](const std::vector<std::string>& outputs) {
        for (const std::string& output : outputs)
            pictures.checkPicture(output);
        upToDate += static_cast<int>(outputs.size());
        finished += static_cast<int>(outputs.size());
        host.setFinished(finished, totalJobs);
    };
    spawner.onJobEnded = jobEnded;
    TimedJobs timedPool(pool, setup.jobTimeScale);
    std::optional<StandInJobs> standIn;
    if (setup.standIn)
        standIn.emplace(*setup.standIn, jobEnded);
    recorded.emplace(standIn ? static_cast<ProcessLauncher&>(*standIn) : timedPool, settings.webFolder,
                     setup.remakeAll, skipped);

    // Paced by the clock, every picture keeps a launch of its own. The modern run makes
    // its jobs whole, one per photo, whatever the pacing.
    const bool modern = settings.pageFormat == PageFormat::modern;
    OneJobPerPhoto grouped(*recorded, settings);
    ProcessLauncher& launcher = clock || modern ? static_cast<ProcessLauncher&>(*recorded) : grouped;

    RunOutcome outcome;
    try {
        if (modern) {
            ModernRun(settings, runHost, {fragments, launcher, pacing}, [&](int planned) { totalJobs = std::max(planned, 1); });
        } else {
            if (settings.effectiveOrder() == PhotoOrder::date)
                putInDateOrder(settings, runHost);
            GenerationRun(settings, runHost, {fragments, launcher, pacing});
        }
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
