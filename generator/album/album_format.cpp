#include "generator/album/album_format.h"

#include "generator/album/album_layout.h"

namespace generator {

namespace {

// clang-format off
constexpr AlbumFormat kFormats[] = {
    {PageFormat::frames, "frames", "Avec cadres (index.html)", PhotoOrder::name, kIndexFile, true},
    {PageFormat::noFrames, "noframes", "Sans cadre (page00.html)", PhotoOrder::name, kStartPage, false},
    {PageFormat::both, "both", "Les deux", PhotoOrder::name, kIndexFile, true},
    {PageFormat::modern, "modern", "Moderne (téléphones, grands écrans)", PhotoOrder::date, kIndexFile, false},
};
// clang-format on

} // namespace

std::span<const AlbumFormat> albumFormats()
{
    return kFormats;
}

const AlbumFormat& albumFormat(PageFormat id)
{
    for (const AlbumFormat& format : kFormats) {
        if (format.id == id)
            return format;
    }
    return kFormats[0]; // unreachable: every format has its row
}

const AlbumFormat* albumFormatNamed(std::string_view option)
{
    for (const AlbumFormat& format : kFormats) {
        if (option == format.option)
            return &format;
    }
    return nullptr;
}

} // namespace generator
