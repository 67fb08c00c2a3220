#include "generator/classic/photo_pages.h"

#include "generator/album/album_layout.h"
#include "generator/album/page_text.h"
#include "generator/classic/page_fragments.h"
#include "generator/run/run_context.h"
#include "generator/run/run_host.h"

namespace generator {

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
        const PhotoNames names = nextPhoto(run, photo);
        const AlbumSettings& s = run.settings;
        const std::string& adjusted = names.adjusted;
        const std::string originalLink =
            ftpLink(s.linkOriginal, s.originalUrl, adjusted, "Originale (FTP)", LinkEnd::blank);
        const std::string highResLink =
            ftpLink(s.linkHighRes, s.highResUrl, adjusted, "Résolution + (FTP)", LinkEnd::blank);
        const std::string path = albumSubFolder(s.webFolder, kJpegFolder) + names.page;
        run.host.yield();
        const std::string shown = nameForText(adjusted);
        writeAlbumPage(run, path,
                       f.PhotoHeadOpen + shown + f.PhotoBodyOpen + s.backgroundColour + f.PhotoCenterOpen + shown
                           + f.PhotoImageOpen + nameForUrl(adjusted) + f.PhotoImageClose + highResLink + originalLink
                           + f.PhotoPageEnd);
        run.host.setStatus("création  page photo " + adjusted);
        run.host.yield();
        launchAndPace(run, LaunchPlace::photoPages, names);
        run.host.yield();
    }
}

} // namespace generator
