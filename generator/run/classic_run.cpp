/*
 * Writes the classic album's pages in page order and launches each photo's resize job at its place
 * as the page that reaches it is built. Before each page piece, the live options are reread
 * through the host, so a change the user makes during the run shows in later pieces only. Calls to
 * yield between steps hand control back to the host. writeClassicAlbum picks thumbnail pages,
 * frames or both from the page format, and always ends with the photo pages.
 */
#include "generator/run/classic_run.h"

#include "generator/album/album_layout.h"
#include "generator/classic/choice_frames.h"
#include "generator/classic/page_fragments.h"
#include "generator/classic/photo_pages.h"
#include "generator/classic/thumbnail_pages.h"
#include "generator/classic/title_frame.h"
#include "generator/run/album_plan.h"
#include "generator/run/data_files.h"
#include "generator/run/run_context.h"
#include "generator/run/run_host.h"
#include "generator/web/album_folders.h"

namespace generator {

namespace {

// A thumbnail page, each piece written from the options as they stand when its turn comes,
// each thumbnail's launch right after its cell.
void thumbnailPage(RunContext& run, int number)
{
    const ThumbnailPage page(run.plan, run.fragments, number);
    // Options are refreshed before the opening and again before each cell, so a change made
    // mid-page affects only the cells that follow it.
    run.host.refreshLiveOptions(run.settings);
    std::string text = page.opening(run.settings);
    run.host.yield();
    for (int k = 0; k < page.cellCount(); ++k) {
        LaunchPlace place = LaunchPlace::thumbnailClosingPage;
        // On a full page, the first kThumbnailCellsPerRow cells take the first-row place and the
        // rest take the second; every cell of a page that is not full takes the closing-page
        // place.
        if (page.full())
            place = k < kThumbnailCellsPerRow ? LaunchPlace::thumbnailFirstRow : LaunchPlace::thumbnailSecondRow;
        run.host.refreshLiveOptions(run.settings);
        text += page.cell(k, run.settings);
        // Each thumbnail is launched right after its cell is added, while the text is still being
        // built.
        launchAtPlace(run, place, page.photo(k), " création miniature ", 1);
    }
    // The text stays in memory until every cell is added, then it is written whole with its
    // ending.
    writeAlbumPage(run, run.settings.webFolder + thumbnailPageName(number), text + page.ending());
}

std::string choiceFramesOf(RunContext& run, bool single)
{
    const ChoiceFrames frames = choiceFrames(run.settings, run.plan.photos.size(), single);
    const LaunchPlace place = single ? LaunchPlace::singleChoiceFrame : LaunchPlace::choiceFrames;
    // The single frame yields once per photo launch, and the split frames yield twice.
    const int yields = single ? 1 : 2;
    for (int k = 0; k < frames.frameCount(); ++k) {
        run.host.refreshLiveOptions(run.settings);
        // The opening is made under fresh options before the frame's photos are launched; the rest
        // of the frame is made after them.
        const std::string opening = choiceFrameOpening(run.settings, run.fragments);
        const std::size_t first = frames.first(k);
        // count(k, total) bounds frame k, so the last frame can hold fewer photos than the others.
        for (std::size_t i = first; i < first + frames.count(k, run.plan.photos.size()); ++i) {
            run.host.refreshLiveOptions(run.settings);
            launchAtPlace(run, place, i, "création photo du cadre choix ", yields);
        }
        writeAlbumPage(run, run.settings.webFolder + choiceFrameName(k),
                       opening + choiceFrameRest(run.plan, run.fragments, frames, k));
    }
    // The first photo's page comes from the plan, not from the frames, and is empty when there is
    // no photo.
    return run.plan.firstPhotoPage();
}

} // namespace

void ThumbnailPages(RunContext& run)
{
    const PageSplit split = thumbnailPageSplit(run.plan.photos.size());
    // Full pages are numbered from 1, and the closing page follows them: with 2 full pages, pages
    // 1, 2 and then 3 are written.
    for (int n = 1; n <= split.fullPages; ++n) {
        thumbnailPage(run, n);
        run.host.setStatus("création des pages miniatures  " + std::to_string(n));
    }
    // Written even when no photo is left for it; the navigation never counts it then.
    thumbnailPage(run, split.fullPages + 1);
    run.host.refreshLiveOptions(run.settings);
    const std::string text = thumbnailStartPageText(run.plan, run.settings, run.fragments);
    run.host.yield();
    // The start page is written after every thumbnail page, under the options as they stand then.
    writeAlbumPage(run, run.settings.webFolder + kStartPage, text);
}

void TitleFrame(RunContext& run)
{
    run.host.refreshLiveOptions(run.settings);
    writeAlbumPage(run, run.settings.webFolder + kTitleFrameFile, titleFrameText(run.settings, run.fragments));
}

std::string n_framec(RunContext& run)
{
    return choiceFramesOf(run, false);
}

std::string g_framec(RunContext& run)
{
    run.host.setStatus("création frame choix ");
    run.host.yield();
    return choiceFramesOf(run, true);
}

void g_framep(RunContext& run, const std::string& firstPhotoPage)
{
    run.host.setStatus("création cadre photo ");
    run.host.yield();
    // The frameset needs the first photo's page that the choice frames return, so it is written
    // after them.
    writeAlbumPage(run, run.settings.webFolder + kPhotoFramesetFile, photoFramesetText(run.fragments, firstPhotoPage));
}

void g_photo(RunContext& run)
{
    run.host.setStatus("création des pages photos ");
    run.host.yield();
    for (std::size_t i = 0; i < run.plan.photos.size(); ++i) {
        const PlannedPhoto& photo = run.plan.photos[i];
        run.host.refreshLiveOptions(run.settings);
        run.host.yield();
        writeAlbumPage(run, albumSubFolder(run.settings.webFolder, kJpegFolder) + photo.page,
                       photoPageText(photo, run.settings, run.fragments));
        run.host.setStatus("création  page photo " + photo.adjusted);
        run.host.yield();
        // The photo page is written first, and its job is launched only after it.
        launchAndPace(run, LaunchPlace::photoPages, i);
        run.host.yield();
    }
}

void writeClassicAlbum(RunContext& run, AlbumFolders& folders)
{
    const PageFormat format = run.settings.pageFormat;
    // The format "both" runs both branches, thumbnail pages first and then frames.
    if (format == PageFormat::noFrames || format == PageFormat::both) {
        run.host.setStatus("création du sous répertoires mini");
        folders.folder(kMiniFolder);
        run.host.setStatus("création des pages miniatures ");
        ThumbnailPages(run);
    }
    if (format == PageFormat::frames || format == PageFormat::both) {
        folders.folder(kMiniaFolder);
        run.host.yield();
        TitleFrame(run);
        // The one-frame setting chooses between a single frame of all thumbnails and split frames;
        // both return the page that framep opens on.
        const std::string firstPhotoPage = run.settings.allThumbnailsInOneFrame ? g_framec(run) : n_framec(run);
        g_framep(run, firstPhotoPage);
        run.host.setStatus("création page index ");
        run.host.yield();
        copyIndexPage(run);
    }
    // Photo pages are written for every classic format, after whatever pages the format chose.
    g_photo(run);
}

} // namespace generator
