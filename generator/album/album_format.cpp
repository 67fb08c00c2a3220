/*
 * Holds one constant row for each page format and looks rows up by id or by option word. Each row
 * gives the id, option word, French label, photo order, start page, two flags, output folders,
 * picture sizes, photo filter and planning functions. The three frame-based rows share isJpeg and
 * the classic planners, while the modern row uses its own and lists no picture kinds. Row order
 * decides how albumFormatWords lists the options.
 */
#include "generator/album/album_format.h"

#include "generator/album/album_layout.h"
#include "generator/modern/modern_plan.h"
#include "generator/modern/modern_run.h"
#include "generator/run/album_plan.h"
#include "generator/run/generation_run.h"

#include <string>

namespace generator {

namespace {

// clang-format off
constexpr PictureKind kFramesPictures[] = {{kChoiceThumbnailSize, kMiniaFolder}, {kPhotoCopySize, kJpegFolder}};
constexpr PictureKind kNoFramesPictures[] = {{kThumbnailSize, kMiniFolder}, {kPhotoCopySize, kJpegFolder}};
// Both variants together need both thumbnail sizes alongside the photo copy.
constexpr PictureKind kBothPictures[] = {
    {kThumbnailSize, kMiniFolder}, {kChoiceThumbnailSize, kMiniaFolder}, {kPhotoCopySize, kJpegFolder}};

constexpr const char* kFramesFolders[] = {kJpegFolder, kMiniaFolder};
constexpr const char* kNoFramesFolders[] = {kJpegFolder, kMiniFolder};
constexpr const char* kBothFolders[] = {kJpegFolder, kMiniFolder, kMiniaFolder};

// The first row also serves as the fallback in albumFormat. Reordering the rows changes that
// fallback and the word list.
constexpr AlbumFormat kFormats[] = {
    {PageFormat::frames, "frames", "Avec cadres (index.html)", PhotoOrder::name, kIndexFile, true, false,
     kFramesFolders, kFramesPictures, isJpeg, planClassicPictures, GenerationRun, planClassicFiles},
    {PageFormat::noFrames, "noframes", "Sans cadre (page00.html)", PhotoOrder::name, kStartPage, false, true,
     kNoFramesFolders, kNoFramesPictures, isJpeg, planClassicPictures, GenerationRun, planClassicFiles},
    {PageFormat::both, "both", "Les deux", PhotoOrder::name, kIndexFile, true, true,
     kBothFolders, kBothPictures, isJpeg, planClassicPictures, GenerationRun, planClassicFiles},
    {PageFormat::modern, "modern", "Moderne (téléphones, grands écrans)", PhotoOrder::date, kIndexFile, false, false,
     kModernFolders, {}, isStillPhoto, planModernPictures, ModernRun, planModernFiles},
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
    // Falls back to the frames row.
    return kFormats[0]; // unreachable: every format has its row
}

const AlbumFormat* albumFormatNamed(std::string_view option)
{
    for (const AlbumFormat& format : kFormats) {
        // The option must match exactly and with the same case. Any other word gives nullptr.
        if (option == format.option)
            return &format;
    }
    return nullptr;
}

std::string albumFormatWords(std::string_view separator, std::string_view lastSeparator)
{
    std::string words;
    const std::size_t count = std::size(kFormats);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            words += i + 1 == count && !lastSeparator.empty() ? lastSeparator : separator;
        words += kFormats[i].option;
    }
    return words;
}

} // namespace generator
