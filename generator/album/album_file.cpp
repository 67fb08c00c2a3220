/*
 * Reads a folder's album file and rewrites its exclusion lines. linesOf gives the raw lines, or
 * none for a file that is missing, not regular, or over 1 MiB. keyValueOf turns a line into a
 * lower-cased key and a trimmed value, and takeLine applies one pair to the settings, returning a
 * French reason when it cannot. readAlbumFile collects those reasons with their line numbers. The
 * exclusion functions look only at lines excludedName accepts: the writer copies every other line
 * in order, appends the new exclusions, and removes the file when nothing remains.
 */
#include "generator/album/album_file.h"

#include "common/atomic_file.h"
#include "generator/album/photo_names.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace generator {

namespace {

// Larger than any album file a person writes; a bigger one is not read.
constexpr std::uintmax_t kLargestAlbumFile = 1 << 20;

// An empty folder yields the bare file name. A trailing slash is not doubled, so "a/" and "a" both
// give "a/album.txt".
std::string pathIn(const std::string& folder)
{
    if (folder.empty())
        return kAlbumFile;
    return folder.back() == '/' ? folder + kAlbumFile : folder + "/" + kAlbumFile;
}

// Trims carriage returns too, because lines read in binary mode keep the "\r" of CRLF files.
std::string trimmed(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Passes each byte as unsigned char so that UTF-8 bytes at 0x80 and above are valid arguments to
// std::tolower.
std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A line's key (in small letters) and value; nothing for a blank line or a comment, an
// empty key for a line without a colon.
struct KeyValue {
    std::string key;
    std::string value;
};

std::optional<KeyValue> keyValueOf(const std::string& line)
{
    std::string text = trimmed(line);
    // The byte-order mark is tested on every line after trimming, not only the first line.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) // a byte-order mark some editors put first
        text = trimmed(text.substr(3));
    if (text.empty() || text.front() == '#')
        return std::nullopt;
    // Splits at the first colon, so the value may hold more colons. For example, "Titre : Rome:
    // 2024" gives key "titre" and value "Rome: 2024".
    const std::size_t colon = text.find(':');
    // Returns an empty key rather than nothing, so that takeLine reports the line.
    if (colon == std::string::npos)
        return KeyValue{};
    return KeyValue{lowerAscii(trimmed(text.substr(0, colon))), trimmed(text.substr(colon + 1))};
}

// The value of a "exclure : NAME" line, or nothing for any other line.
std::optional<std::string> excludedName(const std::string& line)
{
    const std::optional<KeyValue> pair = keyValueOf(line);
    // An exclusion with an empty value is not treated as an exclusion.
    if (!pair || pair->key != kExcludeKey || pair->value.empty())
        return std::nullopt;
    return pair->value;
}

std::optional<AlbumOrder> orderOf(const std::string& value)
{
    // Uses lowerCase rather than lowerAscii, and accepts the accented and unaccented spellings.
    const std::string word = lowerCase(value);
    if (word == "nom")
        return AlbumOrder::name;
    if (word == "date")
        return AlbumOrder::date;
    if (word == "date décroissante" || word == "date decroissante")
        return AlbumOrder::dateNewestFirst;
    return std::nullopt;
}

std::optional<bool> yesNoOf(const std::string& value)
{
    const std::string word = lowerAscii(value);
    // An empty value counts as yes, so a bare "masquer :" hides the folder.
    if (word == "oui" || word.empty())
        return true;
    if (word == "non")
        return false;
    return std::nullopt;
}

// Takes one key's value into the settings; the reason it cannot, or "".
std::string takeLine(AlbumFileSettings& settings, const KeyValue& pair)
{
    if (pair.key.empty())
        return "ligne sans « : » entre la clé et la valeur";
    // "masquer" is handled before the empty-value check because an empty value is valid for it.
    if (pair.key == "masquer") {
        const std::optional<bool> hidden = yesNoOf(pair.value);
        if (!hidden)
            return "« masquer » vaut « oui » ou « non », pas « " + pair.value + " »";
        settings.hidden = *hidden;
        return {};
    }
    if (pair.value.empty())
        return "la clé « " + pair.key + " » n'a pas de valeur";
    // Exclusions accumulate, duplicates included. Every other key overwrites, so its last valid
    // line wins.
    if (pair.key == kExcludeKey)
        settings.excluded.push_back(pair.value);
    else if (pair.key == "titre")
        settings.title = pair.value;
    else if (pair.key == "description")
        settings.description = pair.value;
    else if (pair.key == "couverture")
        settings.cover = pair.value;
    else if (pair.key == "ordre") {
        // An unknown word leaves order empty even when an earlier line had set it.
        settings.order = orderOf(pair.value);
        if (!settings.order)
            return "ordre « " + pair.value + " » inconnu (nom, date ou date décroissante)";
    } else
        return "clé « " + pair.key + " » inconnue (titre, description, couverture, ordre, masquer ou exclure)";
    return {};
}

std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::error_code error;
    // The error_code overloads do not throw. A missing or unreadable path reads as no lines, the
    // same as an empty file.
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kLargestAlbumFile)
        return lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

AlbumFileSettings readAlbumFile(const std::string& folder, const std::string& shownFolder)
{
    AlbumFileSettings settings;
    const std::vector<std::string> lines = linesOf(pathIn(folder));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<KeyValue> pair = keyValueOf(lines[i]);
        if (!pair)
            continue;
        const std::string why = takeLine(settings, *pair);
        if (!why.empty())
            settings.problems.push_back("« " + shownFolder + kAlbumFile + " », ligne " + std::to_string(i + 1) + " : "
                                        + why + " ; ligne ignorée");
    }
    return settings;
}

std::vector<std::string> excludedPhotos(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& line : linesOf(pathIn(folder))) {
        if (std::optional<std::string> name = excludedName(line))
            names.push_back(std::move(*name));
    }
    return names;
}

void writeExcludedPhotos(const std::string& folder, const std::vector<std::string>& excluded)
{
    const std::string path = pathIn(folder);
    std::string text;
    // Only a non-blank line other than an exclusion keeps the file. A comment counts, but blank
    // lines alone do not.
    bool kept = false;
    for (const std::string& line : linesOf(path)) {
        if (excludedName(line))
            continue;
        // Every copied line ends in "\n", even a last line that had none. Untrimmed lines keep
        // their own "\r".
        text += line + "\n";
        kept = kept || !trimmed(line).empty();
    }
    for (const std::string& name : excluded)
        text += std::string(kExcludeKey) + " : " + name + "\n";
    if (!kept && excluded.empty()) {
        std::error_code ignored;
        // Removal errors are ignored, so a file that was already missing is fine.
        std::filesystem::remove(path, ignored);
        return;
    }
    common::writeFileAtomically(path, text.data(), text.size());
}

// Uses an exact, case-sensitive match and keeps the photos in their original order.
std::vector<std::string> withoutExcluded(std::vector<std::string> photos, const std::vector<std::string>& excluded)
{
    photos.erase(std::remove_if(photos.begin(), photos.end(),
                                [&excluded](const std::string& photo) {
                                    return std::find(excluded.begin(), excluded.end(), photo) != excluded.end();
                                }),
                 photos.end());
    return photos;
}

} // namespace generator
