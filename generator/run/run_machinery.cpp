#include "generator/run/run_machinery.h"

#include "common/program_names.h"
#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"
#include "generator/album/utf8.h"
#include "generator/jobs/job_pool.h"
#include "generator/jobs/pacing.h"
#include "generator/modern/modern_run.h"
#include "generator/run/generation_run.h"
#include "generator/run/run_host.h"
#include "generator/web/album_folders.h"
#include "generator/web/picture_record.h"
#include "generator/web/web_folder_lock.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

namespace {

// What brunsk said of its failure: its lines "brunsk: <reason>" on its error output, each
// reason once, in order. Empty when it said nothing (an older brunsk, or one ended early).
std::string resizerReasons(const std::string& errorText)
{
    const std::string prefix = std::string(common::kResizerProgram) + ": ";
    constexpr std::size_t kLongestReason = 300;
    std::vector<std::string> reasons;
    std::size_t start = 0;
    while (start < errorText.size()) {
        std::size_t end = errorText.find('\n', start);
        if (end == std::string::npos)
            end = errorText.size();
        std::string line = errorText.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        line = line.substr(prefix.size());
        if (line.size() > kLongestReason)
            line.resize(detail::utf8CutAt(line, kLongestReason));
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(' ') - first + 1);
        if (std::find(reasons.begin(), reasons.end(), line) == reasons.end())
            reasons.push_back(line);
    }
    std::string joined;
    for (const std::string& reason : reasons)
        joined += (joined.empty() ? "" : " ; ") + reason;
    return joined;
}

// Why a job failed, in French: brunsk's own reason when it gave one.
std::string jobFailure(const SpawnLauncher::Job& job)
{
    if (job.timedOut)
        return "réduction arrêtée, trop longue";
    const std::string told = resizerReasons(job.errorText);
    if (!told.empty())
        return told;
    if (job.exitStatus < 0)
        return "échec de la réduction (arrêtée par un signal)";
    return "échec de la réduction (statut " + std::to_string(job.exitStatus) + ")";
}

// Why a photo listed for the run cannot be read now; empty when it can. Looked at without
// blocking: whatever stands at its name now (a FIFO, a device) is never read.
std::string photoTrouble(const std::string& photo)
{
    struct stat info {};
    if (::stat(photo.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return "photo disparue pendant la création";
        return "photo illisible : " + frenchReason(std::error_code(errno, std::generic_category()));
    }
    if (!S_ISREG(info.st_mode)) {
        const char* now = S_ISFIFO(info.st_mode) ? "un tube nommé"
            : S_ISDIR(info.st_mode)              ? "un dossier"
            : S_ISSOCK(info.st_mode)             ? "une socket"
                                                 : "un périphérique";
        return std::string("n'est plus un fichier ordinaire (c'est maintenant ") + now + ")";
    }
    const int fd = ::open(photo.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "photo illisible : " + frenchReason(std::error_code(errno, std::generic_category()));
    ::close(fd);
    return {};
}

// Every picture the pages name must be there and not empty once its job has ended; a job
// that failed counts too, even when an earlier run's picture is still in its place. Each
// picture is checked as its job ends, through the run's open folders, and only the
// problems are kept, by photo: one line a photo, naming it as its folder lists it, so the
// memory of a run does not grow with the number of photos.
class PictureCheck {
public:
    PictureCheck(const AlbumSettings& settings, AlbumFolders& folders) : settings_(settings), folders_(folders) {}

    // A photo whose job was not started: its pictures count as checked, and failed.
    void photoFailed(const std::string& photo, const std::string& reason, std::size_t pictures)
    {
        checked_ += static_cast<int>(pictures);
        note(photo, reason);
    }

    void jobEnded(const SpawnLauncher::Job& job)
    {
        const std::vector<std::string> outputs = resizerOutputs(job.arguments);
        if (job.timedOut || job.exitStatus != 0) {
            checked_ += static_cast<int>(outputs.size());
            note(job.arguments.at(1), jobFailure(job));
            return;
        }
        for (const std::string& picture : outputs)
            checkPicture(picture, job.arguments.at(1));
    }

    // photo: the path the picture is made from; empty for the album's own pictures.
    void checkPicture(const std::string& picture, const std::string& photo)
    {
        ++checked_;
        const std::string trouble = pictureTrouble(picture);
        if (trouble.empty())
            return;
        const std::string shown = picture.compare(0, settings_.webFolder.size(), settings_.webFolder) == 0
            ? picture.substr(settings_.webFolder.size())
            : picture;
        if (photo.empty())
            others_.push_back(shown + " : " + trouble);
        else
            note(photo, trouble + " (" + shown + ")");
    }

    void albumProblem(std::string line) { others_.push_back(std::move(line)); }

    int checked() const { return checked_; }

    // In the order of the photo list, then the album's own problems.
    std::vector<std::string> takeProblems()
    {
        std::vector<std::string> lines;
        for (const std::string& listed : settings_.photoFiles) {
            const auto found = failed_.find(listed);
            if (found == failed_.end())
                continue;
            lines.push_back(line(found->first, found->second));
            failed_.erase(found);
        }
        for (const auto& [name, reasons] : failed_)
            lines.push_back(line(name, reasons));
        failed_.clear();
        lines.insert(lines.end(), others_.begin(), others_.end());
        others_.clear();
        return lines;
    }

private:
    std::string pictureTrouble(const std::string& picture)
    {
        try {
            const AlbumFolders::Place place = folders_.place(picture);
            struct stat info {};
            if (::fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
                return "image manquante";
            if (info.st_size == 0)
                return "image vide";
            return {};
        } catch (const GenerationError&) {
            return "image manquante";
        }
    }

    void note(const std::string& photo, const std::string& reason)
    {
        const std::string& folder = settings_.photoFolder;
        const std::string name =
            !folder.empty() && photo.compare(0, folder.size(), folder) == 0 ? photo.substr(folder.size()) : photo;
        std::vector<std::string>& reasons = failed_[name];
        if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end())
            reasons.push_back(reason);
    }

    static std::string line(const std::string& photo, const std::vector<std::string>& reasons)
    {
        std::string text = photo + " :";
        for (std::size_t i = 0; i < reasons.size(); ++i)
            text += (i == 0 ? " " : " ; ") + reasons[i];
        return text;
    }

    const AlbumSettings& settings_;
    AlbumFolders& folders_;
    int checked_ = 0;
    std::map<std::string, std::vector<std::string>> failed_; // by the photo's listed name
    std::vector<std::string> others_;
};

// Starts a photo's job only when the photo can still be read: one that vanished or turned
// into something else since it was listed is one failed photo, and the run goes on.
class PhotosStillThere final : public ProcessLauncher {
public:
    PhotosStillThere(ProcessLauncher& launcher, std::function<void(const LaunchRequest&, const std::string&)> failed)
        : launcher_(launcher), failed_(std::move(failed))
    {
    }

    void launch(const LaunchRequest& request) override
    {
        const std::string& photo = request.arguments.at(1);
        const std::string trouble = photoTrouble(photo);
        if (!trouble.empty()) {
            failed_(request, trouble);
            return;
        }
        launcher_.launch(request);
    }

private:
    ProcessLauncher& launcher_;
    std::function<void(const LaunchRequest&, const std::string&)> failed_;
};

// Tells each job where to write through the run's open folders: the process gets each
// output folder as a descriptor and its outputs as paths through it, so a folder swapped
// for a link meanwhile cannot send a picture elsewhere. The command line, the record and
// the checks keep the plain paths. Where the system offers no such paths (no /proc), the
// plain paths are given.
class FolderBoundJobs final : public ProcessLauncher {
public:
    FolderBoundJobs(ProcessLauncher& launcher, AlbumFolders& folders)
        : launcher_(launcher), folders_(folders), usable_(::access("/proc/self/fd", X_OK) == 0)
    {
    }

    void launch(const LaunchRequest& request) override
    {
        if (!usable_) {
            launcher_.launch(request);
            return;
        }
        LaunchRequest bound = request;
        bound.childArguments = request.arguments;
        for (std::size_t at = 2; at < request.arguments.size(); at += 2) {
            const AlbumFolders::Place place = folders_.place(request.arguments[at]);
            std::size_t k = 0;
            while (k < bound.childFolders.size() && bound.childFolders[k].fd != place.folder)
                ++k;
            if (k == bound.childFolders.size())
                bound.childFolders.push_back({place.folder, place.folderText});
            bound.childArguments[at] = childFolderPath(k) + place.name;
        }
        launcher_.launch(bound);
    }

private:
    ProcessLauncher& launcher_;
    AlbumFolders& folders_;
    bool usable_;
};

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
        timed.timeLimit =
            std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(limit.count()) * scale_));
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
    OneJobPerPhoto(ProcessLauncher& launcher, const AlbumSettings& settings, AlbumFolders& folders)
        : launcher_(launcher)
        , folders_(folders)
        , webFolder_(settings.webFolder)
        , kinds_(pictureKinds(settings.pageFormat))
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
            for (const PictureKind& kind : kinds_)
                folders_.folder(kind.subFolder);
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
    AlbumFolders& folders_;
    std::string webFolder_;
    std::vector<PictureKind> kinds_;
    std::string firstFolder_;
};

// Starts only the jobs whose pictures are not up to date, and records the pictures made.
class RecordedJobs final : public ProcessLauncher {
public:
    // skipped: a photo's pictures left out as up to date.
    RecordedJobs(ProcessLauncher& launcher, RunHost& host, const std::string& webFolder, bool remakeAll,
                 std::function<void(const std::string&, const std::vector<std::string>&)> skipped)
        : launcher_(launcher)
        , host_(host)
        , webFolder_(webFolder)
        , remakeAll_(remakeAll)
        , made_(webFolder)
        , skipped_(std::move(skipped))
    {
    }

    // Pictures up to date are left out of the job; a job left with none is not started.
    void launch(const LaunchRequest& request) override
    {
        if (!used_)
            readOldRecord();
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
            skipped_(photo, upToDate);
        if (stale.arguments.empty())
            return;
        if (stale.arguments.size() != request.arguments.size())
            stale.commandLine = resizerCommandLine(stale.program, stale.arguments, stale.options);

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
    // At the first launch, which comes after the run has taken the web folder's lock: read
    // any earlier, the record could be one another run is still rewriting. (Taking the
    // lock cleared the temporary records a killed run left.)
    void readOldRecord()
    {
        std::string notice;
        old_ = PictureRecord::read(webFolder_, notice, !remakeAll_);
        if (!notice.empty())
            host_.setStatus(notice);
    }

    static int sizeOf(const std::string& text)
    {
        try {
            return std::stoi(text);
        } catch (const std::exception&) {
            return 0;
        }
    }

    ProcessLauncher& launcher_;
    RunHost& host_;
    std::string webFolder_;
    bool remakeAll_;
    PictureRecord old_;
    PictureRecordWriter made_;
    std::map<std::string, PictureSource> pending_;
    std::function<void(const std::string&, const std::vector<std::string>&)> skipped_;
    bool used_ = false;
};

std::string entryPageOf(const AlbumSettings& settings)
{
    const std::string entry =
        settings.webFolder + (settings.pageFormat == PageFormat::noFrames ? kStartPage : kIndexFile);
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
    // Taken by the run before it writes; outlives everything below, jobs and record.
    WebFolderLock webFolderLock;
    SpawnLauncher spawner(setup.jobOutput);
    spawner.lockForJobs = [&webFolderLock] { return webFolderLock.descriptor(); };
    const bool clock = setup.pacing == Pacing::clock;
    const int slots = clock ? 0 : (setup.maxJobs > 0 ? setup.maxJobs : processorCount());
    JobsKeepBusy runHost(host);
    JobPool pool(spawner, runHost, slots);
    ClockPacing clockPacing(setup.clockRate ? *setup.clockRate : proc1(),
                            [&](ClockPacing::Clock::time_point until) { pool.idleUntil(until); });
    NoPausePacing noPause;
    LaunchPacing& pacing = clock ? static_cast<LaunchPacing&>(clockPacing) : noPause;

    // Launches are grouped by photo, wait for a photo that can be read, lose the pictures
    // the record shows up to date, are told their folders, get their time limit, then go
    // to the pool (or to a stand-in).
    AlbumFolders folders(settings.webFolder);
    PictureCheck pictures(settings, folders);
    // The modern album knows its count only once it has read its photos' sizes.
    int totalJobs = static_cast<int>(settings.photoFiles.size()) * settings.imagesPerPhoto();
    int finished = 0;
    int upToDate = 0;
    std::optional<RecordedJobs> recorded;
    const auto countFinished = [&](std::size_t pictureCount) {
        finished += static_cast<int>(pictureCount);
        host.setFinished(finished, totalJobs);
    };
    const auto jobEnded = [&](const SpawnLauncher::Job& job) {
        recorded->jobEnded(job);
        pictures.jobEnded(job);
        countFinished(resizerOutputs(job.arguments).size());
    };
    const auto skipped = [&](const std::string& photo, const std::vector<std::string>& outputs) {
        for (const std::string& output : outputs)
            pictures.checkPicture(output, photo);
        upToDate += static_cast<int>(outputs.size());
        countFinished(outputs.size());
    };
    const auto unreadable = [&](const LaunchRequest& request, const std::string& reason) {
        const std::size_t outputs = resizerOutputs(request.arguments).size();
        pictures.photoFailed(request.arguments.at(1), reason, outputs);
        countFinished(outputs);
    };
    spawner.onJobEnded = jobEnded;
    TimedJobs timedPool(pool, setup.jobTimeScale);
    std::optional<StandInJobs> standIn;
    if (setup.standIn)
        standIn.emplace(*setup.standIn, jobEnded);
    FolderBoundJobs bound(standIn ? static_cast<ProcessLauncher&>(*standIn) : timedPool, folders);
    recorded.emplace(bound, runHost, settings.webFolder, setup.remakeAll, skipped);
    PhotosStillThere readable(*recorded, unreadable);

    // Paced by the clock, every picture keeps a launch of its own. The modern run makes
    // its jobs whole, one per photo, whatever the pacing.
    const bool modern = settings.pageFormat == PageFormat::modern;
    OneJobPerPhoto grouped(readable, settings, folders);
    ProcessLauncher& launcher = clock || modern ? static_cast<ProcessLauncher&>(readable) : grouped;

    RunOutcome outcome;
    try {
        const RunTools tools{fragments, launcher, pacing, &webFolderLock, &folders};
        if (modern) {
            ModernRun(settings, runHost, tools, [&](int planned) { totalJobs = std::max(planned, 1); });
        } else {
            GenerationRun(settings, runHost, tools);
        }
        if (host.stopRequested())
            outcome.ending = RunOutcome::Ending::stopped;
    } catch (const RunCancelled&) {
        outcome.ending = RunOutcome::Ending::cancelled;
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
        pictures.checkPicture(settings.webFolder + kBackgroundFile, {});
    for (const std::string& moved : folders.movedFolders())
        pictures.albumProblem("le sous-dossier « " + moved
                              + " » a été déplacé ou remplacé pendant la création : ses images ne sont pas là où "
                                "les pages les cherchent");
    outcome.checkedPictures = pictures.checked();
    outcome.upToDatePictures = upToDate;
    outcome.problems = pictures.takeProblems();
    if (outcome.ending == RunOutcome::Ending::complete && !outcome.problems.empty())
        outcome.ending = RunOutcome::Ending::incomplete;
    outcome.entryPage = entryPageOf(settings);
    // Every job has ended and the record is saved: the next run may start while this
    // one's end is shown (a message box may stay open).
    webFolderLock.release();
    host.setBusy(false);
    host.runEnded(outcome);
    return outcome;
}

} // namespace generator
