#include "generator/classic/thumbnail_pages.h"

#include "generator/album/album_settings.h"
#include "generator/album/page_text.h"
#include "generator/classic/ftp_links.h"
#include "generator/classic/page_fragments.h"
#include "generator/run/album_plan.h"

#include <algorithm>

namespace generator {

namespace {

// The first row's FTP links end with a blank, the others' do not.
std::string cellText(const PlannedPhoto& photo, const AlbumSettings& s, const PageFragments& f, LinkEnd end)
{
    const std::string& adjusted = photo.adjusted;
    const std::string originalLink = ftpLink(s.linkOriginal, s.originalUrl, adjusted, "Originale (FTP)", end);
    const std::string highResLink = ftpLink(s.linkHighRes, s.highResUrl, adjusted, "Résolution + (FTP)", end);
    return f.ThumbCellOpen + nameForUrl(photo.page) + f.ThumbImageOpen + folderLink(kMiniFolder) + nameForUrl(adjusted)
        + f.ThumbImageClose + nameForText(adjusted) + originalLink + highResLink + f.ThumbCellClose;
}

std::string pageOpening(const AlbumSettings& s, const PageFragments& f, int number)
{
    const std::string title = thumbnailPageTitle(number);
    return f.ThumbHeadOpen + title + f.ThumbBodyOpen + s.backgroundColour + f.ThumbCenterOpen + f.CenterOpen + title
        + f.CenterClose + f.ThumbTableOpen;
}

std::string fullPageText(const AlbumPlan& plan, const AlbumSettings& s, const PageFragments& f, int n, int pageCount)
{
    const std::size_t first = static_cast<std::size_t>(n - 1) * kThumbnailCellsPerPage;
    std::string text = pageOpening(s, f, n);
    for (std::size_t i = 0; i < kThumbnailCellsPerRow; ++i)
        text += cellText(plan.photos[first + i], s, f, LinkEnd::blank);
    text += f.RowClose + f.RowOpen;
    for (std::size_t i = kThumbnailCellsPerRow; i < kThumbnailCellsPerPage; ++i)
        text += cellText(plan.photos[first + i], s, f, LinkEnd::bare);
    text += f.RowClose + f.TableClose;
    if (n == 1)
        text += f.NavStartOnly;
    else
        text += f.NavPreviousOpen + thumbnailPageName(std::max(n - 1, 1)) + f.NavPreviousClose;
    if (n == pageCount)
        text += f.NavCenterClose + f.PageEnd;
    else
        text += f.NavNextOpen + thumbnailPageName(std::min(n + 1, pageCount)) + f.NavNextClose + f.PageEnd;
    return text;
}

std::string closingPageText(const AlbumPlan& plan, const AlbumSettings& s, const PageFragments& f, int m)
{
    const std::size_t first = static_cast<std::size_t>(m - 1) * kThumbnailCellsPerPage;
    std::string text = pageOpening(s, f, m);
    for (std::size_t i = first; i < first + kThumbnailCellsPerPage; ++i)
        text += i < plan.photos.size() ? cellText(plan.photos[i], s, f, LinkEnd::bare) : f.EmptyCell;
    return text + f.RowClose + f.TableClose + f.NavPreviousOpen + thumbnailPageName(std::max(m - 1, 1))
        + f.NavPreviousClose + f.NavCenterClose + f.PageEnd;
}

} // namespace

PageSplit thumbnailPageSplit(std::size_t photos)
{
    return splitIntoPages(static_cast<int>(photos), kThumbnailCellsPerPage);
}

std::string thumbnailPageText(const AlbumPlan& plan, const AlbumSettings& settings, const PageFragments& fragments,
                              int number)
{
    const PageSplit split = thumbnailPageSplit(plan.photos.size());
    if (number <= split.fullPages)
        return fullPageText(plan, settings, fragments, number, split.pageCount());
    return closingPageText(plan, settings, fragments, number);
}

std::string thumbnailStartPageText(const AlbumPlan& plan, const AlbumSettings& s, const PageFragments& f)
{
    const int pageCount = thumbnailPageSplit(plan.photos.size()).pageCount();
    // Neither sentence closes its link nor its centring.
    const std::string originalSentence = s.linkOriginal ? "<br><br><center><a href=\""
            + withoutOuterBlanks(s.originalUrl) + "\">le lien FTP des photos originales est : " + s.originalUrl + "<br>"
                                                        : " ";
    const std::string highResSentence = s.linkHighRes ? "<br><center><a href=\"" + withoutOuterBlanks(s.highResUrl)
            + "\">le lien FTP des photos de  résolution  intermédiare est : " + s.highResUrl + "<br>" + "<br>"
                                                      : " ";
    std::string text = f.ThumbHeadOpen + thumbnailPageTitle(0) + f.ThumbBodyOpen + s.backgroundColour
        + f.ThumbCenterOpen + f.AlbumHeading + f.TitleOpen + s.albumTitle + f.TitleClose + f.ThumbTableOpen
        + originalSentence + highResSentence;
    for (int i = 1; i <= pageCount; ++i) {
        text += f.LinkCellOpen + thumbnailPageName(i) + f.LinkCellMiddle + thumbnailPageTitle(i) + f.LinkCellClose;
        if (i % 4 == 0)
            text += f.RowClose + f.RowOpen;
    }
    text += f.RowClose + f.TableClose + f.LinksOpen;
    if (s.linkToIndex)
        text += f.IndexLink;
    if (s.authorLinks)
        text += f.AuthorEmailLink + f.AuthorSiteLink + f.AuthorPortalLink;
    return text + f.LinksPageEnd;
}

} // namespace generator
