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

// A thumbnail page: its thumbnails' launches, then the page as the options stand then.
void thumbnailPage(RunContext& run, int number, std::size_t first, std::size_t count, bool full)
{
    run.host.refreshLiveOptions(run.settings);
    run.host.yield();
    for (std::size_t i = first; i < first + count; ++i) {
        LaunchPlace place = LaunchPlace::thumbnailClosingPage;
        if (full)
            place = i - first < kThumbnailCellsPerRow ? LaunchPlace::thumbnailFirstRow
                                                      : LaunchPlace::thumbnailSecondRow;
        launchAtPlace(run, place, i, " création miniature ", 1);
    }
    writeAlbumPage(run, run.settings.webFolder + thumbnailPageName(number),
                   thumbnailPageText(run.plan, run.settings, run.fragments, number));
}

std::string choiceFramesOf(RunContext& run, bool single)
{
    const ChoiceFrames frames = choiceFrames(run.settings, run.plan.photos.size(), single);
    const LaunchPlace place = single ? LaunchPlace::singleChoiceFrame : LaunchPlace::choiceFrames;
    const int yields = single ? 1 : 2;
    for (int k = 0; k < frames.frameCount(); ++k) {
        run.host.refreshLiveOptions(run.settings);
        const std::size_t first = frames.first(k);
        for (std::size_t i = first; i < first + frames.count(k, run.plan.photos.size()); ++i)
            launchAtPlace(run, place, i, "création photo du cadre choix ", yields);
        writeAlbumPage(run, run.settings.webFolder + choiceFrameName(k),
                       choiceFrameText(run.plan, run.settings, run.fragments, frames, k));
    }
    return run.plan.firstPhotoPage();
}

} // namespace

void ThumbnailPages(RunContext& run)
{
    const PageSplit split = thumbnailPageSplit(run.plan.photos.size());
    for (int n = 1; n <= split.fullPages; ++n) {
        thumbnailPage(run, n, static_cast<std::size_t>(n - 1) * kThumbnailCellsPerPage, kThumbnailCellsPerPage, true);
        run.host.setStatus("création des pages miniatures  " + std::to_string(n));
    }
    // Written even when no photo is left for it; the navigation never counts it then.
    const int closing = split.fullPages + 1;
    thumbnailPage(run, closing, static_cast<std::size_t>(split.fullPages) * kThumbnailCellsPerPage,
                  static_cast<std::size_t>(split.remainder), false);
    run.host.refreshLiveOptions(run.settings);
    const std::string text = thumbnailStartPageText(run.plan, run.settings, run.fragments);
    run.host.yield();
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
        launchAndPace(run, LaunchPlace::photoPages, i);
        run.host.yield();
    }
}

void writeClassicAlbum(RunContext& run, AlbumFolders& folders)
{
    const PageFormat format = run.settings.pageFormat;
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
        const std::string firstPhotoPage = run.settings.allThumbnailsInOneFrame ? g_framec(run) : n_framec(run);
        g_framep(run, firstPhotoPage);
        run.host.setStatus("création page index ");
        run.host.yield();
        copyIndexPage(run);
    }
    g_photo(run);
}

} // namespace generator
