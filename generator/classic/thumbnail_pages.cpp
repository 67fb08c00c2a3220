/*
 * Builds the numbered thumbnail pages and the start page that links to them. ThumbnailPage derives
 * from the plan the photos page number covers, whether the page is full and how many cells it has.
 * thumbnailPageText writes the opening, each cell in order, then the ending, which pads short
 * pages and adds the navigation. Thumbnail pages are numbered from 1. thumbnailPageTitle(0) titles
 * the start page, which lists the pages four links to a row.
 */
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
    // The cell links to the photo's page under "jpeg/" and shows the miniature from kMiniFolder,
    // then the visible name. The original link comes before the high-res link.
    return f.ThumbCellOpen + nameForUrl(photo.page) + f.ThumbImageOpen + folderLink(kMiniFolder) + nameForUrl(adjusted)
        + f.ThumbImageClose + nameForText(adjusted) + originalLink + highResLink + f.ThumbCellClose;
}

} // namespace

PageSplit thumbnailPageSplit(std::size_t photos)
{
    return splitIntoPages(static_cast<int>(photos), kThumbnailCellsPerPage);
}

ThumbnailPage::ThumbnailPage(const AlbumPlan& plan, const PageFragments& fragments, int number)
    : plan_(plan), f_(fragments), number_(number)
{
    const PageSplit split = thumbnailPageSplit(plan.photos.size());
    pageCount_ = split.pageCount();
    // number is 1-based, so pages 1 to fullPages are full, and first_ is (number - 1) ×
    // kThumbnailCellsPerPage.
    full_ = number <= split.fullPages;
    first_ = static_cast<std::size_t>(number - 1) * kThumbnailCellsPerPage;
    // Only the page right after the full ones takes the remainder. A number past it gets 0 cells.
    cells_ = full_ ? kThumbnailCellsPerPage : (number == split.fullPages + 1 ? split.remainder : 0);
}

std::string ThumbnailPage::opening(const AlbumSettings& s) const
{
    const std::string title = thumbnailPageTitle(number_);
    return f_.ThumbHeadOpen + title + f_.ThumbBodyOpen + s.backgroundColour + f_.ThumbCenterOpen + f_.CenterOpen + title
        + f_.CenterClose + f_.ThumbTableOpen;
}

std::string ThumbnailPage::cell(int k, const AlbumSettings& s) const
{
    // Only on a full page do first-row cells end their FTP links with a blank. Every cell on a
    // partial page gets bare links.
    const bool firstRow = full_ && k < kThumbnailCellsPerRow;
    std::string text = cellText(plan_.photos[photo(k)], s, f_, firstRow ? LinkEnd::blank : LinkEnd::bare);
    // The row is broken only once, after the first row's last cell on a full page.
    if (full_ && k == kThumbnailCellsPerRow - 1)
        text += f_.RowClose + f_.RowOpen;
    return text;
}

std::string ThumbnailPage::ending() const
{
    if (!full_) {
        std::string text;
        // The short page is padded with empty cells up to a whole page's cell count.
        for (int i = cells_; i < kThumbnailCellsPerPage; ++i)
            text += f_.EmptyCell;
        // A partial page is the last one, so it gets only a previous link. max keeps a partial
        // page 1 pointing at page 1 itself.
        return text + f_.RowClose + f_.TableClose + f_.NavPreviousOpen + thumbnailPageName(std::max(number_ - 1, 1))
            + f_.NavPreviousClose + f_.NavCenterClose + f_.PageEnd;
    }
    std::string text = f_.RowClose + f_.TableClose;
    // The first full page has no previous page, so it offers only the return to page00.html.
    if (number_ == 1)
        text += f_.NavStartOnly;
    else
        text += f_.NavPreviousOpen + thumbnailPageName(std::max(number_ - 1, 1)) + f_.NavPreviousClose;
    // The last full page ends without a next link and closes its centring with NavCenterClose.
    if (number_ == pageCount_)
        return text + f_.NavCenterClose + f_.PageEnd;
    // NavNextClose closes the centring itself, so NavCenterClose is not added here.
    return text + f_.NavNextOpen + thumbnailPageName(std::min(number_ + 1, pageCount_)) + f_.NavNextClose + f_.PageEnd;
}

std::string thumbnailPageText(const AlbumPlan& plan, const AlbumSettings& settings, const PageFragments& fragments,
                              int number)
{
    const ThumbnailPage page(plan, fragments, number);
    std::string text = page.opening(settings);
    for (int k = 0; k < page.cellCount(); ++k)
        text += page.cell(k, settings);
    return text + page.ending();
}

std::string thumbnailStartPageText(const AlbumPlan& plan, const AlbumSettings& s, const PageFragments& f)
{
    // The same split as ThumbnailPage is used, so the links match the pages written.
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
    // Links run from 1 to pageCount, with a row break after every fourth link. With 0 pages, only
    // the empty table is written.
    for (int i = 1; i <= pageCount; ++i) {
        text += f.LinkCellOpen + thumbnailPageName(i) + f.LinkCellMiddle + thumbnailPageTitle(i) + f.LinkCellClose;
        if (i % 4 == 0)
            text += f.RowClose + f.RowOpen;
    }
    text += f.RowClose + f.TableClose + f.LinksOpen;
    // The index and author links are each added only when their setting is on; LinksOpen and
    // LinksPageEnd are written either way.
    if (s.linkToIndex)
        text += f.IndexLink;
    if (s.authorLinks)
        text += f.AuthorEmailLink + f.AuthorSiteLink + f.AuthorPortalLink;
    return text + f.LinksPageEnd;
}

} // namespace generator
