/*
 * Writes the photo-viewing pages. g_framep writes the frameset that opens on the first photo page.
 * g_photo writes one page per listed photo under the JPEG folder, showing it under its adjusted
 * name with optional FTP links, then runs that photo's launch step. Status and yield calls come
 * between the steps.
 */
#include "photo_pages.h"

#include "album_layout.h"
#include "page_fragments.h"
#include "page_text.h"
#include "photo_names.h"
#include "run_context.h"
#include "run_host.h"

namespace generator {

namespace {

std::string photoFtpLink(bool wanted, const std::string& url, const std::string& adjusted, const char* caption)
{
    // Without a link a single space is returned, so the page text still has a separator at that
    // spot.
    if (!wanted)
        return " ";
    return "<br><a href=\"" + withoutOuterBlanks(url) + nameForUrl(adjusted) + "\">" + caption + "</a> ";
}

} // namespace

void g_framep(RunContext& run, const std::string& firstPhotoPage)
{
    run.host.setStatus("création cadre photo ");
    run.host.yield();
    writeAlbumPage(run, run.settings.webFolder + kPhotoFramesetFile,
                   run.fragments.FramesetOpen + nameForUrl(firstPhotoPage) + run.fragments.FramesetClose);
}

void g_photo(RunContext& run)
{
    const PageFragments& f = run.fragments;
    run.host.setStatus("création des pages photos ");
    run.host.yield();
    const std::size_t photoCount = run.settings.photoFiles.size();
    for (std::size_t photo = 0; photo < photoCount; ++photo) {
        // Live options are reread for every photo, so a change made during the run applies from
        // the next page on.
        run.host.refreshLiveOptions(run.settings);
        const AlbumSettings& s = run.settings;
        const std::string listed = s.photoFiles[photo];
        // The case-adjusted name is used everywhere on the page: in the title, the heading, the
        // image source and the FTP links.
        const std::string adjusted = adjustedName(listed, s.upperCaseName, s.upperCaseExtension);
        const std::string originalLink = photoFtpLink(s.linkOriginal, s.originalUrl, adjusted, "Originale (FTP)");
        const std::string highResLink = photoFtpLink(s.linkHighRes, s.highResUrl, adjusted, "Résolution + (FTP)");
        const std::string path = albumSubFolder(s.webFolder, kJpegFolder) + photoPageOf(s, photo);
        run.host.yield();
        const std::string shown = nameForText(adjusted);
        writeAlbumPage(run, path,
                       f.PhotoHeadOpen + shown + f.PhotoBodyOpen + s.backgroundColour + f.PhotoCenterOpen + shown
                           + f.PhotoImageOpen + nameForUrl(adjusted) + f.PhotoImageClose + highResLink
                           + originalLink + f.PhotoPageEnd);
        run.host.setStatus("création  page photo " + adjusted);
        run.host.yield();
        // Runs after the page has been written.
        launchAndPace(run, LaunchPlace::photoPages, listed, adjusted);
        run.host.yield();
    }
}

} // namespace generator
