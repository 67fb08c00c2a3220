#pragma once

#include "generator/album/album_settings.h"

#include <span>
#include <string_view>

namespace generator {

// What the front ends and the run know of an album format, declared once for each: the
// console's word, the window's label, the order it takes unless told, its entry page and
// the options that apply to it. The front ends list formats from here, in this order.
struct AlbumFormat {
    PageFormat id;
    const char* option; // --format WORD
    const char* label;  // the window's button
    PhotoOrder defaultOrder;
    const char* entryPage; // under the web folder
    bool choiceFrames;     // thumbnails per frame and one frame apply
};

// Every format, in the window's order (its buttons) and the console's.
std::span<const AlbumFormat> albumFormats();
const AlbumFormat& albumFormat(PageFormat id);
// Null when no format has that word.
const AlbumFormat* albumFormatNamed(std::string_view option);

} // namespace generator
