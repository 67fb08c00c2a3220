/*
 * Builds the FTP link text for thumbnail cells and photo pages. ftpLink joins the trimmed folder
 * URL with the photo's URL-encoded name, using withoutOuterBlanks.
 */
#include "generator/classic/ftp_links.h"

#include "generator/album/page_text.h"

namespace generator {

std::string ftpLink(bool wanted, const std::string& url, const std::string& adjusted, const char* caption, LinkEnd end)
{
    // A single blank keeps spacing where the link would have been.
    if (!wanted)
        return " ";
    return "<br><a href=\"" + withoutOuterBlanks(url) + nameForUrl(adjusted) + "\">" + caption + "</a>"
        + (end == LinkEnd::blank ? " " : "");
}

std::string withoutOuterBlanks(std::string_view text)
{
    // Only spaces are trimmed, not tabs. A text of nothing but spaces gives an empty string.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

} // namespace generator
