#include "generator/modern/modern_run.h"

#include "common/program_names.h"
#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"
#include "generator/album/photo_facts.h"
#include "generator/album/photo_names.h"
#include "generator/classic/title_frame.h"
#include "generator/jobs/job_counters.h"
#include "generator/jobs/pacing.h"
#include "generator/jobs/resizer_launch.h"
#include "generator/modern/modern_copies.h"
#include "generator/modern/modern_pages.h"
#include "generator/run/run_context.h"
#include "generator/web/album_folders.h"
#include "generator/web/web_folder_lock.h"

#include <filesystem>
#include <system_error>

namespace generator {

namespace {

namespace fs = std::filesystem;

// Everything refused before the first write, so a refused run leaves the web folder as it
// was: a link or anything but a folder in place of one of the album's folders (pages and
// pictures would go wherever it points), or photos read from one of them.
void refuseUnsafeFolders(const AlbumSettings& settings, const AlbumFolders& folders)
{
    const std::vector<std::string> names = modernFolders();
    for (const std::string& name : names)
        folders.refuseWhatIsNoFolder(name);
    refusePhotoFolderInsideAlbum(settings, names);
}

// What each photo says of itself, in list order.
std::vector<PhotoFacts> readAllFacts(const AlbumSettings& settings, RunHost& host)
{
    host.setStatus("lecture des photos ");
    std::vector<PhotoFacts> facts;
    facts.reserve(settings.photoFiles.size());
    for (const std::string& listed : settings.photoFiles) {
        stopIfRequested(host);
        facts.push_back(readPhotoFacts(settings.photoFolder + listed));
        host.yield();
    }
    return facts;
}

template <typename T>
void permute(std::vector<T>& items, const std::vector<std::size_t>& order)
{
    std::vector<T> ordered;
    ordered.reserve(items.size());
    for (const std::size_t from : order)
        ordered.push_back(std::move(items[from]));
    items = std::move(ordered);
}

// The photo's one job: thumbnails first (the index needs them first), then the copies.
LaunchRequest photoJob(const AlbumSettings& settings, const ModernPhoto& photo)
{
    LaunchRequest request;
    request.program = settings.programFolder + common::kResizerProgram;
    // Sequential copies stream to their files as their rows come, several times faster
    // than progressive ones and with the same pixels; the files are a few percent larger.
    request.options = {"--sequential"};
    const std::string input = settings.photoFolder + photo.listed;
    for (const auto* list : {&photo.thumbnails, &photo.copies}) {
        for (const ModernCopy& copy : *list) {
            const std::string output = modernImageFolder(settings.webFolder, copy.step) + photo.adjusted;
            if (request.arguments.empty())
                request.arguments = {std::to_string(copy.size), input, output};
            else
                request.arguments.insert(request.arguments.end(), {std::to_string(copy.size), output});
        }
    }
    request.commandLine = resizerCommandLine(request.program, request.arguments, request.options);
    return request;
}

void runSteps(AlbumSettings& settings, RunHost& host, const RunTools& tools,
              const std::function<void(int)>& picturesPlanned)
{
    host.setBusy(true);
    planNamesAndAskTitle(settings, host);
    stopIfRequested(host);
    if (settings.photoFiles.empty())
        throw GenerationError("aucune photo dans « " + settings.photoFolder + " » : l'album serait vide");
    JobCounters counters = startJobCounters(settings.photoFiles.size(), 1);
    const ModernTemplates templates = readModernTemplates(settings.programFolder);

    std::vector<PhotoFacts> facts = readAllFacts(settings, host);
    if (settings.effectiveOrder() == PhotoOrder::date) {
        const std::vector<std::size_t> order = dateOrder(facts);
        permute(settings.photoFiles, order);
        permute(settings.photoPages, order);
        permute(facts, order);
    }
    std::vector<ModernPhoto> photos(settings.photoFiles.size());
    int pictures = 0;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        ModernPhoto& photo = photos[i];
        photo.listed = settings.photoFiles[i];
        photo.adjusted = adjustedName(photo.listed, settings.upperCaseName, settings.upperCaseExtension);
        photo.page = settings.photoPages[i];
        photo.facts = std::move(facts[i]);
        photo.copies = photoCopies(photo.facts.width, photo.facts.height);
        photo.thumbnails = thumbnailCopies(photo.facts.width, photo.facts.height);
        pictures += static_cast<int>(photo.copies.size() + photo.thumbnails.size());
    }
    if (picturesPlanned)
        picturesPlanned(pictures);

    AlbumFolders ownFolders(settings.webFolder);
    AlbumFolders& folders = tools.folders ? *tools.folders : ownFolders;
    refuseUnsafeFolders(settings, folders);
    // The one place before the first write.
    if (tools.webFolderLock)
        tools.webFolderLock->acquire(settings.webFolder, host);
    for (const std::string& name : modernFolders())
        folders.folder(name);

    RunContext run{settings, host, tools.fragments, tools.launcher, tools.pacing, counters, &folders};
    if (settings.backgroundMode == BackgroundMode::image)
        copyBackgroundPicture(run);
    writeAlbumPage(run, settings.webFolder + kModernStyleFile, templates.style);
    writeAlbumPage(run, settings.webFolder + kModernScriptFile, templates.script);

    host.setStatus("création des pages miniatures ");
    const int indexPages = modernIndexPageCount(photos.size());
    for (int page = 0; page < indexPages; ++page) {
        writeAlbumPage(run, settings.webFolder + modernIndexName(page),
                       modernIndexText(templates, settings, photos, page));
        host.yield();
    }

    host.setStatus("création des pages photos ");
    const std::string pageFolder = settings.webFolder + kModernPhotoFolder + "/";
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const ModernPhoto& photo = photos[i];
        writeAlbumPage(run, pageFolder + photo.page, modernPhotoText(templates, settings, photos, i));
        run.host.setStatus("création  page photo " + photo.adjusted);
        stopIfRequested(host);
        const LaunchRequest job = photoJob(settings, photo);
        tools.launcher.launch(job);
        countLaunchedJob(counters, host);
        tools.pacing.pauseAfterLaunch(
            host, pauseUnits(LaunchPlace::photoPages, sourceFileSize(settings.photoFolder + photo.listed)));
        host.yield();
    }

    host.setBusy(false);
    host.setStatus(kRunEndStatus);
}

} // namespace

void putInDateOrder(AlbumSettings& settings, RunHost& host)
{
    std::vector<PhotoFacts> facts = readAllFacts(settings, host);
    permute(settings.photoFiles, dateOrder(facts));
}

void ModernRun(AlbumSettings& settings, RunHost& host, const RunTools& tools,
               const std::function<void(int)>& picturesPlanned)
{
    runEndingOnTheHost(host, [&] { runSteps(settings, host, tools, picturesPlanned); });
}

} // namespace generator
