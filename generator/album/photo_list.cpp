/*
 * Lists a folder's photo files and sorts them in a French file manager's order. listPhotoFiles
 * keeps the regular files whose name maps to a media kind that `takes` accepts, then sorts them
 * with sortInPhotoOrder. listAlbumPhotos then drops the names the album file excludes. Folder read
 * errors become a GenerationError naming the folder. leftOutOfClassicText counts the non-JPEG
 * names a classic album would skip.
 */
#include "generator/album/photo_list.h"

#include "generator/album/album_file.h"
#include "generator/album/generation_error.h"
#include "generator/album/media_kind.h"
#include "generator/album/photo_names.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

namespace generator {

bool isPhotoName(const std::string& name)
{
    return mediaKindOfName(name) == MediaKind::Jpeg;
}

namespace {

// ICU's French collator with numbers by value. Opened for each sort: a collator must not
// be shared between the window's thread and a run's, and a sort is rare.
std::unique_ptr<icu::Collator> frenchCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getFrench(), status));
    // Fails when ICU cannot open the French collator, for instance without its data; the null
    // result sends sortInPhotoOrder to its fallback.
    if (U_FAILURE(status))
        return nullptr;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setAttribute(UCOL_CASE_FIRST, UCOL_LOWER_FIRST, status);
    collator->setStrength(icu::Collator::TERTIARY);
    // ICU calls do nothing once status holds a failure, so this one check covers all three
    // settings.
    if (U_FAILURE(status))
        return nullptr;
    return collator;
}

[[noreturn]] void failFolder(const std::string& folder, const std::error_code& error)
{
    throw GenerationError("impossible de lire le dossier « " + folder + " » : " + frenchReason(error));
}

} // namespace

std::vector<std::string> listPhotoFiles(const std::string& folder, TakesKind takes)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // An empty folder string lists the current directory.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
    if (error)
        failFolder(folder, error);
    std::vector<std::string> names;
    // Incrementing with an error code ends the loop on a failed read, which is then reported after
    // it.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The name is checked first, so file status is asked only for names of a taken kind.
        if (!takes(mediaKindOfName(name)))
            continue;
        std::error_code ignored;
        // An entry whose status cannot be read is skipped rather than failing the whole listing.
        if (!it->is_regular_file(ignored))
            continue;
        names.push_back(name);
    }
    if (error)
        failFolder(folder, error);
    sortInPhotoOrder(names);
    return names;
}

std::vector<std::string> listAlbumPhotos(const std::string& folder, TakesKind takes)
{
    return withoutExcluded(listPhotoFiles(folder, takes), excludedPhotos(folder));
}

std::string leftOutOfClassicText(const std::vector<std::string>& modernFiles)
{
    // Counts every non-JPEG name: 3 HEIC and 2 JPG files give 3.
    const auto others = std::count_if(modernFiles.begin(), modernFiles.end(),
                                      [](const std::string& name) { return !isPhotoName(name); });
    if (others == 0)
        return {};
    return others == 1
        ? "1 photo d'une autre sorte (HEIC, PNG, AVIF ou vidéo) laissée de côté : l'album moderne la prend"
        : std::to_string(others)
            + " photos d'autres sortes (HEIC, PNG, AVIF ou vidéos) laissées de côté : l'album moderne les prend";
}

void sortInPhotoOrder(std::vector<std::string>& names)
{
    const std::unique_ptr<icu::Collator> collator = frenchCollator();
    if (!collator) {
        // Without ICU's data: names without case, then the bytes.
        std::vector<std::pair<std::string, std::string>> keyed;
        for (std::string& name : names)
            keyed.emplace_back(lowerCase(name), std::move(name));
        // Pairs compare on the lowercase key, then on the original name, so "A.jpg" and "a.jpg"
        // always land in the same order.
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = std::move(keyed[i].second);
        return;
    }
    // A name that is not UTF-8 compares as if each bad byte were U+FFFD; the bytes then
    // still tell such names apart.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult order = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                             icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                                             status);
        if (U_SUCCESS(status) && order != UCOL_EQUAL)
            return order == UCOL_LESS;
        // Names the collator ties, or could not compare, fall back to byte order, so distinct
        // names never compare equal.
        return a < b;
    });
}

} // namespace generator
