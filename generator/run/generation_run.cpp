/*
 * Drives one classic generation from settings to written pages. runSteps clamps the frame count,
 * orders the photos, plans page names and asks the title, refuses an empty photo list, plans the
 * album, prepares the folders, then copies the background and writes the classic album. Every
 * refusal comes before prepareFolders, so a refused or cancelled run leaves the web folder as it
 * was. runEndingOnTheHost wraps the steps so the host is left not busy, with a status for each
 * ending. Only a stop is swallowed; every other exception is rethrown.
 */
#include "generator/run/generation_run.h"

#include "generator/album/album_format.h"
#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"
#include "generator/album/photo_names.h"
#include "generator/classic/choice_frames.h"
#include "generator/jobs/job_counters.h"
#include "generator/modern/modern_run.h"
#include "generator/run/album_plan.h"
#include "generator/run/classic_run.h"
#include "generator/run/data_files.h"
#include "generator/run/photo_order.h"
#include "generator/run/run_context.h"
#include "generator/web/album_folders.h"
#include "generator/web/web_folder_lock.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace generator {

namespace {

namespace fs = std::filesystem;

// Everything refused before the first write, so a refused run leaves the album as it was;
// then the lock, taken right before the first write.
void prepareFolders(const AlbumSettings& settings, RunHost& host, const RunTools& tools, AlbumFolders& folders)
{
    refusePhotoFolderInsideAlbum(settings, {kJpegFolder, kMiniFolder, kMiniaFolder});
    for (const char* folder : albumFormat(settings.pageFormat).folders)
        folders.refuseWhatIsNoFolder(folder);
    // A null lock means the caller holds the web folder already. The lock is taken only after
    // every refusal above.
    if (tools.webFolderLock)
        tools.webFolderLock->acquire(folders, host);
    folders.folder(kJpegFolder);
}

void runSteps(AlbumSettings& settings, RunHost& host, const RunTools& tools,
              const std::function<void(int)>& picturesPlanned)
{
    host.setBusy(true);
    // The clamped value is stored back, so the frame box and every later step see the same count.
    settings.thumbnailsPerFrame = clampedThumbnailsPerFrame(settings.thumbnailsPerFrame);
    host.showFrameCount(frameCountText(settings.thumbnailsPerFrame));
    // Before the page names are planned: they follow the photos' order.
    if (settings.effectiveOrder() == PhotoOrder::date)
        putInDateOrder(settings, host);
    planNamesAndAskTitle(settings, host);
    stopIfRequested(host);

    // The photos are checked before the first folder is made: a refused run writes nothing.
    // Without a photo the frames would lead nowhere (the photo frameset would frame itself).
    if (settings.photoFiles.empty())
        throw GenerationError("aucune photo dans « " + settings.photoFolder + " » : l'album serait vide");
    JobCounters counters = startJobCounters(settings.photoFiles.size(), settings.imagesPerPhoto());
    const AlbumPlan plan = planAlbum(settings);
    if (picturesPlanned)
        picturesPlanned(plan.pictureCount());
    if (tools.planned)
        tools.planned(plan);
    AlbumFolders ownFolders(settings.webFolder);
    // Folders shared through tools are used when given, so whoever launches jobs and checks
    // pictures sees the same open folders. Otherwise ownFolders lives until runSteps returns, as
    // long as run points at it.
    AlbumFolders& folders = tools.folders ? *tools.folders : ownFolders;
    prepareFolders(settings, host, tools, folders);

    RunContext run{settings, host, tools.fragments, tools.launcher, tools.pacing, counters, plan, &folders};
    if (settings.backgroundMode == BackgroundMode::image)
        copyBackgroundPicture(run);
    writeClassicAlbum(run, folders);

    // Reached only when every step returned; the exceptional endings reset busy in
    // runEndingOnTheHost.
    host.setBusy(false);
    host.setStatus(kRunEndStatus);
}

} // namespace

std::string frameCountText(double thumbnailsPerFrame)
{
    char buffer[64];
    // std::to_chars without a precision gives the shortest text that reads back as the same
    // double, so 16.0 prints as 16 and 20.5 as 20.5. 64 characters is ample for any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, thumbnailsPerFrame);
    return std::string(buffer, result.ptr);
}

void refusePhotoFolderInsideAlbum(const AlbumSettings& settings, const std::vector<std::string>& folders)
{
    // An empty photo folder means the current folder, so it is compared as ".".
    const fs::path photos = settings.photoFolder.empty() ? fs::path(".") : fs::path(settings.photoFolder);
    for (const std::string& name : folders) {
        std::error_code error;
        // With the error_code overload, a folder that does not exist yet compares as not
        // equivalent instead of throwing, so it passes.
        if (fs::equivalent(photos, fs::path(settings.webFolder + name), error))
            throw GenerationError("le dossier des photos « " + settings.photoFolder + " » est le sous-dossier « " + name
                                  + " » de l'album : ses photos seraient remplacées");
    }
}

void planNamesAndAskTitle(AlbumSettings& settings, RunHost& host)
{
    settings.photoPages = planPhotoPages(settings, folderNameLimit(settings.webFolder));
    std::optional<std::string> title = host.askTitle();
    if (!title)
        throw RunCancelled{};
    settings.albumTitle = std::move(*title);
}

void runEndingOnTheHost(RunHost& host, const std::function<void()>& steps)
{
    try {
        steps();
    } catch (const RunCancelled&) {
        host.setBusy(false);
        host.setStatus(kRunCancelledStatus);
        // A cancel is rethrown so the caller can tell it from a stop, which returns normally.
        throw;
    } catch (const RunStopped&) {
        host.setBusy(false);
        host.setStatus(kRunStoppedStatus);
    } catch (const GenerationError& error) {
        host.setBusy(false);
        host.setStatus(error.what());
        throw;
    } catch (const std::exception& error) {
        // Whatever went wrong, the window must not stay busy.
        host.setBusy(false);
        host.setStatus(std::string("erreur inattendue : ") + error.what());
        throw;
    }
}

void GenerationRun(AlbumSettings& settings, RunHost& host, const RunTools& tools,
                   const std::function<void(int)>& picturesPlanned)
{
    // The lambda captures by reference and runs inside the try, so every ending of runSteps passes
    // through the host updates.
    runEndingOnTheHost(host, [&] { runSteps(settings, host, tools, picturesPlanned); });
}

} // namespace generator
