/*
 * Writes the photo frameset and each photo's own page from the fixed fragments. Photo names go
 * through nameForUrl inside links and image sources, and through nameForText where they are shown.
 */
#include "generator/classic/photo_pages.h"

#include "generator/album/album_settings.h"
#include "generator/album/page_text.h"
#include "generator/classic/ftp_links.h"
#include "generator/classic/page_fragments.h"
#include "generator/run/album_plan.h"

namespace generator {

std::string photoFramesetText(const PageFragments& fragments, const std::string& firstPhotoPage)
{
    // FramesetOpen ends in src="jpeg/, so the first photo's page opens from that folder in the
    // "frame2" frame beside framec00.html.
    return fragments.FramesetOpen + nameForUrl(firstPhotoPage) + fragments.FramesetClose;
}

std::string photoPageText(const PlannedPhoto& photo, const AlbumSettings& s, const PageFragments& f)
{
    const std::string& adjusted = photo.adjusted;
    const std::string originalLink =
        ftpLink(s.linkOriginal, s.originalUrl, adjusted, "Originale (FTP)", LinkEnd::blank);
    const std::string highResLink =
        ftpLink(s.linkHighRes, s.highResUrl, adjusted, "Résolution + (FTP)", LinkEnd::blank);
    const std::string shown = nameForText(adjusted);
    // The shown name is written twice, as the title and above the image. The image source is the
    // bare adjusted name, relative to the page's own folder. The high-res link comes before the
    // original link here, while the thumbnail cells put the original first.
    return f.PhotoHeadOpen + shown + f.PhotoBodyOpen + s.backgroundColour + f.PhotoCenterOpen + shown + f.PhotoImageOpen
        + nameForUrl(adjusted) + f.PhotoImageClose + highResLink + originalLink + f.PhotoPageEnd;
}

} // namespace generator
