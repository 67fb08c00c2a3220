/*
 * Classifies a file name by its last extension, lowered in ASCII and looked up in a fixed table.
 * Hidden names, names without an extension and unknown extensions give Other. isStillPhoto and
 * isJpeg have the TakesKind signature.
 */
#include "generator/album/media_kind.h"

#include <array>
#include <string_view>
#include <utility>

namespace generator {

namespace {

// The lookup skips the empty-word row, so it never matches; Other comes from the final return.
constexpr std::array<std::pair<std::string_view, MediaKind>, 13> kExtensions{{
    {"jpg", MediaKind::Jpeg},
    {"jpeg", MediaKind::Jpeg},
    {"heic", MediaKind::Heif},
    {"heif", MediaKind::Heif},
    {"png", MediaKind::Png},
    {"avif", MediaKind::Avif},
    {"mp4", MediaKind::Clip},
    {"mov", MediaKind::Clip},
    {"m4v", MediaKind::Clip},
    {"webm", MediaKind::Clip},
    {"mkv", MediaKind::Clip},
    {"avi", MediaKind::Clip},
    {"", MediaKind::Other},
}};

} // namespace

MediaKind mediaKindOfName(const std::string& name)
{
    if (name.empty() || name.front() == '.')
        return MediaKind::Other;
    // The last dot counts, so "IMG.1.JPG" gives "jpg", while "photo.jpg.zip" gives "zip", which is
    // Other.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return MediaKind::Other;
    std::string extension = name.substr(dot + 1);
    // Only A to Z are lowered; bytes beyond ASCII stay, and no table word matches them.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [word, kind] : kExtensions) {
        if (!word.empty() && extension == word)
            return kind;
    }
    return MediaKind::Other;
}

bool isStillPhoto(MediaKind kind)
{
    return kind == MediaKind::Jpeg || kind == MediaKind::Heif || kind == MediaKind::Png || kind == MediaKind::Avif;
}

bool isJpeg(MediaKind kind)
{
    return kind == MediaKind::Jpeg;
}

} // namespace generator
