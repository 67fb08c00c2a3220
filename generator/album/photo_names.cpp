#include "generator/album/photo_names.h"

#include "generator/album/album_settings.h"
#include "generator/album/generation_error.h"
#include "generator/album/utf8.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include <locale.h>
#include <wctype.h>

namespace generator {

namespace {

// A C.UTF-8 character-type locale of our own, so the global locale chosen by the host
// (Qt sets it from the environment) cannot change album names.
locale_t unicodeLocale()
{
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Without that locale, ASCII and the Latin-1 letters still convert.
char32_t latin1Upper(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    return c;
}

char32_t latin1Lower(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    return c;
}

std::string changeCase(std::string_view text, bool upper)
{
    if (!detail::isValidUtf8(text))
        return std::string(text);
    const locale_t locale = unicodeLocale();
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = *detail::nextCodePoint(text, pos);
        char32_t changed = c;
        if (locale)
            changed = static_cast<char32_t>(upper ? ::towupper_l(static_cast<wint_t>(c), locale)
                                                  : ::towlower_l(static_cast<wint_t>(c), locale));
        else
            changed = upper ? latin1Upper(c) : latin1Lower(c);
        detail::appendUtf8(out, changed);
    }
    return out;
}

// Photos of the list that share a name, each group in list order, the groups in the order
// of their first photos. Entries listed twice under one name are one photo, not a clash.
class SharedNames {
public:
    explicit SharedNames(const std::vector<std::string>& listed) : listed_(listed), parent_(listed.size())
    {
        std::iota(parent_.begin(), parent_.end(), std::size_t{0});
    }

    // Joins the photos that get the same name(photo).
    template <typename Name>
    void join(Name name)
    {
        std::unordered_map<std::string, std::size_t> first;
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            const auto [at, inserted] = first.try_emplace(name(i), i);
            if (!inserted)
                parent_[root(i)] = root(at->second);
        }
    }

    std::vector<std::vector<std::size_t>> groups()
    {
        std::unordered_map<std::size_t, std::size_t> groupOfRoot;
        std::vector<std::vector<std::size_t>> all;
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            const auto [at, inserted] = groupOfRoot.try_emplace(root(i), all.size());
            if (inserted)
                all.emplace_back();
            std::vector<std::size_t>& group = all[at->second];
            bool again = false;
            for (const std::size_t member : group)
                again = again || listed_[member] == listed_[i];
            if (!again)
                group.push_back(i);
        }
        std::vector<std::vector<std::size_t>> shared;
        for (auto& group : all) {
            if (group.size() > 1)
                shared.push_back(std::move(group));
        }
        return shared;
    }

private:
    std::size_t root(std::size_t i)
    {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }

    const std::vector<std::string>& listed_;
    std::vector<std::size_t> parent_;
};

std::string quoted(const std::string& name)
{
    return "« " + name + " »";
}

// « a », « b » et « c »
std::string nameList(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " et " : ", ";
        text += quoted(names[i]);
    }
    return text;
}

// Refuses the run naming every group (the first few when there are many) and the photos
// to rename: all but the first of each group.
[[noreturn]] void refuseSharedNames(const AlbumSettings& settings, const std::vector<std::vector<std::size_t>>& groups,
                                    const std::vector<std::string>& albumNames, const std::string& what,
                                    const std::string& how)
{
    constexpr std::size_t kGroupsShown = 5;
    std::string shown;
    std::vector<std::string> toRename;
    for (std::size_t g = 0; g < groups.size() && g < kGroupsShown; ++g) {
        std::vector<std::string> names;
        for (const std::size_t photo : groups[g])
            names.push_back(settings.photoFiles[photo]);
        toRename.insert(toRename.end(), names.begin() + 1, names.end());
        if (g > 0)
            shown += " ; ";
        shown += nameList(names) + " donneraient " + what + " " + albumNames[groups[g].front()];
    }
    if (groups.size() > kGroupsShown)
        shown += " ; et " + std::to_string(groups.size() - kGroupsShown) + " autres groupes";
    const std::string rename = toRename.size() == 1 ? "Renommez la photo " + quoted(toRename.front())
                                                    : "Renommez les photos " + nameList(toRename);
    throw GenerationError("dans le dossier des photos « " + settings.photoFolder + " », " + shown + ". " + rename + how
                          + ", puis relancez ; rien n'a été écrit.");
}

} // namespace

std::string upperCase(std::string_view text)
{
    return changeCase(text, true);
}

std::string lowerCase(std::string_view text)
{
    return changeCase(text, false);
}

std::string adjustedName(std::string_view listedName, bool upperCaseName, bool upperCaseExtension)
{
    const std::size_t dot = listedName.find('.');
    const std::size_t stemLength = dot == std::string_view::npos ? listedName.size() : dot + 1;
    const std::string_view stem = listedName.substr(0, stemLength);
    const std::string_view extension = listedName.substr(stemLength);
    return changeCase(stem, upperCaseName) + changeCase(extension, upperCaseExtension);
}

std::string photoPageName(std::string_view adjustedName)
{
    const std::size_t dot = adjustedName.find('.');
    if (dot == std::string_view::npos)
        return std::string(adjustedName) + ".html";
    return std::string(adjustedName.substr(0, dot + 1)) + "html";
}

std::string wholeStemPageName(std::string_view adjustedName)
{
    const std::size_t dot = adjustedName.rfind('.');
    return std::string(adjustedName.substr(0, dot == std::string_view::npos ? adjustedName.size() : dot)) + ".html";
}

std::string fittedPageName(std::string_view page, std::size_t nameLimit)
{
    if (page.size() <= nameLimit)
        return std::string(page);
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : page) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    static const char* const kHex = "0123456789abcdef";
    std::string end = "~";
    for (int shift = 28; shift >= 0; shift -= 4)
        end += kHex[(hash >> shift) & 0xF];
    end += ".html";
    const std::size_t keep = detail::utf8CutAt(page, nameLimit > end.size() ? nameLimit - end.size() : 0);
    return std::string(page.substr(0, keep)) + end;
}

namespace {

// A copy keeps the photo's name (the pages and the FTP links name it): one that the web
// folder cannot take, under any setting of the case boxes, is refused.
void refuseNamesTooLong(const AlbumSettings& settings, std::size_t nameLimit)
{
    std::vector<std::string> tooLong;
    const std::vector<std::string>& named = namesOfPictures(settings);
    for (std::size_t i = 0; i < named.size(); ++i) {
        const std::string& name = named[i];
        std::size_t longest = 0;
        for (const bool upperName : {true, false}) {
            for (const bool upperExtension : {true, false})
                longest = std::max(longest, adjustedName(name, upperName, upperExtension).size());
        }
        if (longest > nameLimit)
            tooLong.push_back(settings.photoFiles[i]);
    }
    if (tooLong.empty())
        return;
    constexpr std::size_t kShown = 5;
    std::string shown;
    for (std::size_t i = 0; i < tooLong.size() && i < kShown; ++i)
        shown += (i > 0 ? ", " : "") + quoted(tooLong[i]);
    if (tooLong.size() > kShown)
        shown += " et " + std::to_string(tooLong.size() - kShown) + " autres";
    throw GenerationError("le dossier de l'album « " + settings.webFolder + " » n'accepte pas de nom de plus de "
                          + std::to_string(nameLimit)
                          + " octets : " + (tooLong.size() == 1 ? "renommez la photo " : "renommez les photos ") + shown
                          + " du dossier « " + settings.photoFolder + " », puis relancez ; rien n'a été écrit.");
}

} // namespace

std::vector<std::string> planPhotoPages(const AlbumSettings& settings, std::size_t nameLimit)
{
    const std::vector<std::string>& listed = namesOfPictures(settings);
    std::vector<std::string> images;
    for (const std::string& name : listed)
        images.push_back(adjustedName(name, settings.upperCaseName, settings.upperCaseExtension));

    refuseNamesTooLong(settings, nameLimit);

    // Images are named again at every photo, with the case boxes as they are then: a clash
    // under any setting of the boxes is refused, so a box changed during the run cannot
    // make one the check did not see.
    SharedNames sameImage(listed);
    for (const bool upperName : {true, false}) {
        for (const bool upperExtension : {true, false})
            sameImage.join([&](std::size_t i) { return adjustedName(listed[i], upperName, upperExtension); });
    }
    if (const auto groups = sameImage.groups(); !groups.empty()) {
        std::vector<std::string> shownImages;
        for (const std::string& image : images)
            shownImages.push_back(quoted(image));
        refuseSharedNames(settings, groups, shownImages, "la même image",
                          " en changeant autre chose que les majuscules");
    }

    std::vector<std::string> pages;
    for (const std::string& image : images)
        pages.push_back(photoPageName(image));
    SharedNames samePage(listed);
    samePage.join([&](std::size_t i) { return pages[i]; });
    for (const auto& group : samePage.groups()) {
        for (const std::size_t member : group)
            pages[member] = wholeStemPageName(images[member]);
    }
    // The modern album takes a phone's IMG_1.HEIC beside its IMG_1.JPG or IMG_1.MOV: names
    // that differ by their extension alone keep it in their page's name.
    if (settings.pageFormat == PageFormat::modern) {
        SharedNames sameStem(listed);
        sameStem.join([&](std::size_t i) { return pages[i]; });
        for (const auto& group : sameStem.groups()) {
            for (const std::size_t member : group)
                pages[member] = images[member] + ".html";
        }
    }
    for (std::string& page : pages)
        page = fittedPageName(page, nameLimit);

    // Only names that do not end in an extension ("a" beside "a.jpg") can still meet.
    SharedNames stillSamePage(listed);
    stillSamePage.join([&](std::size_t i) { return pages[i]; });
    if (const auto groups = stillSamePage.groups(); !groups.empty()) {
        std::vector<std::string> shownPages;
        for (const std::string& page : pages)
            shownPages.push_back(quoted(page));
        refuseSharedNames(settings, groups, shownPages, "la même page", "");
    }
    return pages;
}

const std::vector<std::string>& namesOfPictures(const AlbumSettings& settings)
{
    return settings.albumNames.size() == settings.photoFiles.size() ? settings.albumNames : settings.photoFiles;
}

std::string photoPageOf(const AlbumSettings& settings, std::size_t photo)
{
    if (settings.photoPages.size() == settings.photoFiles.size())
        return settings.photoPages[photo];
    return photoPageName(
        adjustedName(namesOfPictures(settings)[photo], settings.upperCaseName, settings.upperCaseExtension));
}

std::string pageNumberText(int number)
{
    std::string text = std::to_string(number);
    if (number >= 0 && number < 10)
        text.insert(0, 1, '0');
    return text;
}

} // namespace generator
