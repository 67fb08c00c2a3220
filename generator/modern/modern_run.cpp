/*
 * Runs the modern album from its settings to a finished web folder. runSteps settles the
 * background, walks the photo tree when one is asked for, plans names, reads and orders every
 * photo's facts, and builds one AlbumPlan that every later step reads. Before the first write it
 * refuses unsafe folders, takes the web folder's lock when one is given, and creates the album's
 * folders. Only then are the stylesheet, script, index pages and photo pages written, each photo's
 * resizer job launched right after its page. Originals and their ZIP come last, when downloads
 * offer originals.
 */
#include "generator/modern/modern_run.h"

#include "generator/album/clip_facts.h"

#include "common/atomic_file.h"
#include "generator/album/album_format.h"
#include "generator/album/album_layout.h"
#include "generator/album/generation_error.h"
#include "generator/album/photo_facts.h"
#include "generator/album/photo_names.h"
#include "generator/jobs/job_counters.h"
#include "generator/jobs/launch_places.h"
#include "generator/jobs/pacing.h"
#include "generator/modern/modern_copies.h"
#include "generator/modern/modern_pages.h"
#include "generator/modern/modern_plan.h"
#include "generator/modern/original_files.h"
#include "generator/modern/tree_plan.h"
#include "generator/run/album_plan.h"
#include "generator/run/data_files.h"
#include "generator/run/photo_order.h"
#include "generator/run/run_context.h"
#include "generator/web/album_folders.h"
#include "generator/web/page_file.h"
#include "generator/web/web_folder_lock.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

namespace generator {

namespace {

namespace fs = std::filesystem;

// A missing or unreadable record reads as empty, which differs from any contents line listing at
// least one photo, so the ZIP is then rebuilt.
std::string readRecord(const std::string& path)
{
    try {
        return common::readWholeFile(path);
    } catch (const std::system_error&) {
        return {};
    }
}

// Everything refused before the first write, so a refused run leaves the web folder as it
// was: a link or anything but a folder in place of one of the album's folders (pages and
// pictures would go wherever it points), or photos read from one of them.
void refuseUnsafeFolders(const AlbumSettings& settings, const AlbumFolders& folders, const AlbumPlan& plan)
{
    // The video folder is checked even when no photo has a clip, so a link there is refused
    // whatever the photos are.
    std::vector<std::string> names(std::begin(kModernFolders), std::end(kModernFolders));
    if (settings.downloads == Downloads::original)
        names.push_back(kModernOriginalFolder);
    names.push_back(kModernVideoFolder);
    for (const std::string& name : names)
        folders.refuseWhatIsNoFolder(name);
    // A tree album's folder ends in "/", dropped here to name the folder itself; an empty folder
    // has nothing of its own to check.
    for (const PlannedAlbum& album : plan.albums) {
        if (!album.folder.empty())
            folders.refuseWhatIsNoFolder(album.folder.substr(0, album.folder.size() - 1));
    }
    refusePhotoFolderInsideAlbum(settings, names);
}

// The photo folder's tree walked: its photos become the settings' list, album by album.
std::optional<TreeListing> walkTree(AlbumSettings& settings, const RunTools& tools)
{
    // Without a tree the settings' photo list stays as given, and the empty result tells
    // factsInOrder and planAlbum the album is one folder.
    if (!settings.albumTree)
        return std::nullopt;
    const PhotoTree tree =
        walkPhotoTree(settings.photoFolder, settings.webFolder, kindsTakenHere(albumFormat(settings.pageFormat).takes));
    if (tools.walk) {
        tools.walk->problems = tree.problems;
        tools.walk->leftOut = leftOutSentence(tree.leftOut);
        tools.walk->leftOutNames = tree.leftOut.names;
    }
    // The listing points into the walk's folders: keep them for the run.
    auto kept = std::make_shared<PhotoTree>(tree);
    TreeListing listing = listTree(*kept);
    listing.keep = kept;
    // The tree's photos and album names replace the settings' lists, so the naming and fact
    // reading that follow see the tree album by album.
    settings.photoFiles = listing.photoFiles;
    settings.albumNames = listing.albumNames;
    return listing;
}

// The photos' facts in the album's order: the photo list, and the names planned already,
// follow them in date order.
std::vector<PhotoFacts> factsInOrder(AlbumSettings& settings, RunHost& host, TreeListing* tree, WalkReport* walk)
{
    // Facts come in the listed order; each permutation moves the facts and every list parallel to
    // them together, so index i still names the same photo in each.
    std::vector<PhotoFacts> facts = readAllFacts(settings, host);
    if (tree) {
        std::vector<std::string> problems;
        const std::vector<std::size_t> order = orderTree(*tree, facts, settings.effectiveOrder(), problems);
        if (walk)
            walk->problems.insert(walk->problems.end(), problems.begin(), problems.end());
        permute(settings.photoFiles, order);
        permute(settings.photoPages, order);
        permute(settings.albumNames, order);
        permute(facts, order);
    } else if (settings.effectiveOrder() == PhotoOrder::date) {
        const std::vector<std::size_t> order = dateOrder(facts);
        permute(settings.photoFiles, order);
        permute(settings.photoPages, order);
        permute(facts, order);
    }
    return facts;
}

// The pages, in the order of the classic ones: the index pages, then each photo's page
// followed by its job.
void writePages(RunContext& run, const ModernTemplates& templates)
{
    const AlbumSettings& settings = run.settings;
    const std::vector<ModernPhoto>& photos = run.plan.photos;
    writeAlbumPage(run, settings.webFolder + kModernStyleFile, templates.style);
    writeAlbumPage(run, settings.webFolder + kModernScriptFile, templates.script);
    run.host.setStatus("création des pages miniatures ");
    // The count comes from the photos alone: without a tree there are no sub-album tiles before
    // them.
    const int indexPages = modernIndexPageCount(photos.size());
    for (int page = 0; page < indexPages; ++page) {
        writeAlbumPage(run, settings.webFolder + modernIndexName(page),
                       modernIndexText(templates, settings, photos, page));
        run.host.yield();
    }
    run.host.setStatus("création des pages photos ");
    const std::string pageFolder = settings.webFolder + kModernPhotoFolder + "/";
    for (std::size_t i = 0; i < photos.size(); ++i) {
        // i is also the photo's place in plan.photos, the index its job is launched under.
        writeAlbumPage(run, pageFolder + photos[i].page, modernPhotoText(templates, settings, photos, i));
        run.host.setStatus("création  page photo " + photos[i].adjusted);
        launchWholeJobAndPace(run, i);
        run.host.yield();
    }
}

// A tree's pages: every album's index pages, parents first, then album by album each
// photo's page followed by its job.
void writeTreePages(RunContext& run, const ModernTemplates& templates)
{
    const AlbumSettings& settings = run.settings;
    const AlbumPlan& plan = run.plan;
    const std::span<const ModernPhoto> photos(plan.photos);
    writeAlbumPage(run, settings.webFolder + kModernStyleFile, templates.style);
    writeAlbumPage(run, settings.webFolder + kModernScriptFile, templates.script);
    run.host.setStatus("création des pages miniatures ");
    // Places are kept by album index, so each album's photo pages reuse the place its index pages
    // were written with.
    std::vector<AlbumPlace> places;
    for (std::size_t a = 0; a < plan.albums.size(); ++a) {
        const PlannedAlbum& album = plan.albums[a];
        places.push_back(albumPlaceOf(plan, a));
        // An album's photos are one contiguous slice of plan.photos: firstPhoto 10 and photoCount
        // 5 give photos 10 to 14.
        const auto own = photos.subspan(album.firstPhoto, album.photoCount);
        // The place counts too, since its sub-album tiles take room before the photos.
        const int indexPages = modernIndexPageCount(places.back(), own.size());
        for (int page = 0; page < indexPages; ++page)
            writeAlbumPage(run, settings.webFolder + album.folder + modernIndexName(page),
                           modernIndexText(templates, settings, own, page, places.back()));
        run.host.yield();
    }
    run.host.setStatus("création des pages photos ");
    const std::string pageFolder = settings.webFolder + kModernPhotoFolder + "/";
    for (std::size_t a = 0; a < plan.albums.size(); ++a) {
        const PlannedAlbum& album = plan.albums[a];
        const auto own = photos.subspan(album.firstPhoto, album.photoCount);
        for (std::size_t i = 0; i < own.size(); ++i) {
            writeAlbumPage(run, pageFolder + own[i].page, modernPhotoText(templates, settings, own, i, places[a]));
            run.host.setStatus("création  page photo " + own[i].adjusted);
            // The job index is the photo's place in the whole plan, not in the slice: photo 2 of
            // the album above launches job 12.
            launchWholeJobAndPace(run, album.firstPhoto + i);
            run.host.yield();
        }
    }
}

// The photo files offered as they are: each copied when it changed, then the ZIP of them
// all when any did (or the album's photos are others). Jobs go on meanwhile.
void writeOriginals(RunContext& run)
{
    const AlbumSettings& settings = run.settings;
    // The originals' folder is opened once through AlbumFolders, and every copy is made relative
    // to it.
    const int folder = run.folders->folder(kModernOriginalFolder);
    const std::string folderText = settings.webFolder + kModernOriginalFolder + "/";
    std::vector<ZipEntry> entries;
    for (const ModernPhoto& photo : run.plan.photos) {
        stopIfRequested(run.host);
        run.host.setStatus("copie de l'original " + photo.listed);
        // In a tree the copy takes the photo's unique name; the ZIP keeps the folders.
        copyOriginal(settings.photoFolder + photo.listed, folder, photo.unique, folderText + photo.unique);
        // Named in the record, so a later album without them removes them.
        run.folders->noteWritten(folder, photo.unique, std::string(kModernOriginalFolder) + "/" + photo.unique);
        // The ZIP names each photo by its listed path, which keeps the tree's folders, while
        // reading the copy stored under its unique name.
        entries.push_back({photo.listed, folderText + photo.unique});
        run.host.yield();
    }
    // Each copied file's name, size and modification time go into this line, so an unchanged album
    // finds its ZIP up to date and skips rewriting it.
    const std::string contents = zipContentsLine(entries);
    const std::string recordPath = settings.webFolder + kModernZipRecordFile;
    std::error_code missing;
    if (fs::exists(settings.webFolder + kModernZipFile, missing) && readRecord(recordPath) == contents)
        return;
    // Status changes only when the whole percent does: 512 of 1024 bytes shows 50; an empty
    // archive shows 100 instead of dividing by zero.
    int shownPercent = -1;
    writeStoredZip(entries, run.folders->folder(""), kModernZipFile, settings.webFolder + kModernZipFile,
                   [&](std::uint64_t done, std::uint64_t total) {
                       const int percent = total ? static_cast<int>(done * 100 / total) : 100;
                       if (percent == shownPercent)
                           return;
                       shownPercent = percent;
                       stopIfRequested(run.host);
                       run.host.setStatus("archive " + std::string(kModernZipFile) + " : " + std::to_string(percent)
                                          + " %");
                       run.host.yield();
                   });
    run.folders->noteWritten(run.folders->folder(""), kModernZipFile, kModernZipFile);
    // The record is written only after the new ZIP replaced the old one, so a failed archive
    // leaves an old record that no longer matches, and the next run rebuilds it.
    writeAlbumFile(run.folders, recordPath, contents);
}

void runSteps(AlbumSettings& settings, RunHost& host, const RunTools& tools,
              const std::function<void(int)>& picturesPlanned)
{
    host.setBusy(true);
    settleModernBackground(settings);
    // The walk must precede naming, since in a tree it replaces the settings' photo list.
    std::optional<TreeListing> tree = walkTree(settings, tools);
    planNamesAndAskTitle(settings, host);
    stopIfRequested(host);
    // An empty list is refused before any template is read or folder touched.
    if (settings.photoFiles.empty())
        throw GenerationError("aucune photo dans « " + settings.photoFolder + " » : l'album serait vide");
    JobCounters counters = startJobCounters(settings.photoFiles.size(), 1);
    // Templates are read before the facts, so a missing template file fails the run before any
    // photo is opened.
    const ModernTemplates templates = readModernTemplates(settings.programFolder);

    std::vector<PhotoFacts> facts = factsInOrder(settings, host, tree ? &*tree : nullptr, tools.walk);
    // The tree's albums move into the plan only after factsInOrder has used the listing.
    const AlbumPlan plan =
        planAlbum(settings, std::move(facts), tree ? std::move(tree->albums) : std::vector<PlannedAlbum>{});
    // Callers learn the picture count and the whole plan before any folder is checked or written.
    if (picturesPlanned)
        picturesPlanned(plan.pictureCount());
    if (tools.planned)
        tools.planned(plan);

    AlbumFolders ownFolders(settings.webFolder);
    AlbumFolders& folders = tools.folders ? *tools.folders : ownFolders;
    refuseUnsafeFolders(settings, folders, plan);
    // The one place before the first write.
    if (tools.webFolderLock)
        tools.webFolderLock->acquire(folders, host);
    // Folders are created parents first, in kModernFolders' order; the video folder only when some
    // photo has a video.
    for (const char* name : kModernFolders)
        folders.folder(name);
    if (std::any_of(plan.photos.begin(), plan.photos.end(), [](const PlannedPhoto& p) { return !p.video.empty(); }))
        folders.folder(kModernVideoFolder);
    for (const PlannedAlbum& album : plan.albums) {
        if (!album.folder.empty())
            folders.folder(album.folder.substr(0, album.folder.size() - 1));
    }

    RunContext run{settings, host, tools.fragments, tools.launcher, tools.pacing, counters, plan, &folders};
    if (settings.backgroundMode == BackgroundMode::image)
        copyBackgroundPicture(run);
    // An empty album list means the one-folder album; any tree, even a lone top album, goes
    // through writeTreePages.
    if (plan.albums.empty())
        writePages(run, templates);
    else
        writeTreePages(run, templates);
    if (settings.downloads == Downloads::original)
        writeOriginals(run);

    // An error or stop skips these two lines, leaving the ending to runEndingOnTheHost.
    host.setBusy(false);
    host.setStatus(kRunEndStatus);
}

} // namespace

void ModernRun(AlbumSettings& settings, RunHost& host, const RunTools& tools,
               const std::function<void(int)>& picturesPlanned)
{
    // The settings are passed by reference because the run rewrites them: walkTree and
    // factsInOrder replace and reorder their lists.
    runEndingOnTheHost(host, [&] { runSteps(settings, host, tools, picturesPlanned); });
}

} // namespace generator
