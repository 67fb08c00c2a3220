/*
 * Builds the framed album's title frame from fixed page fragments around the settings' background
 * colour and album title, adding the index link only when linkToIndex is set.
 */
#include "generator/classic/title_frame.h"

#include "generator/album/album_settings.h"
#include "generator/classic/page_fragments.h"

namespace generator {

std::string titleFrameText(const AlbumSettings& s, const PageFragments& f)
{
    std::string text = f.TitleFrameHead + s.backgroundColour + f.TitleFrameTableOpen;
    if (s.linkToIndex)
        text += f.TitleFrameIndexLink;
    return text + f.TitleFrameTitleOpen + s.albumTitle + f.TitleFrameEnd;
}

} // namespace generator
