#include "generator/album/album_file.h"

#include "common/atomic_file.h"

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

std::string pathIn(const std::string& folder)
{
    if (folder.empty())
        return kAlbumFile;
    return folder.back() == '/' ? folder + kAlbumFile : folder + "/" + kAlbumFile;
}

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

// The value of a "exclure : NAME" line, or nothing for any other line.
std::optional<std::string> excludedName(const std::string& line)
{
    const std::string text = trimmed(line);
    if (text.empty() || text.front() == '#')
        return std::nullopt;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string key = trimmed(text.substr(0, colon));
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (key != kExcludeKey)
        return std::nullopt;
    std::string name = trimmed(text.substr(colon + 1));
    if (name.empty())
        return std::nullopt;
    return name;
}

std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kLargestAlbumFile)
        return lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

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
    bool kept = false;
    for (const std::string& line : linesOf(path)) {
        if (excludedName(line))
            continue;
        text += line + "\n";
        kept = kept || !trimmed(line).empty();
    }
    for (const std::string& name : excluded)
        text += std::string(kExcludeKey) + " : " + name + "\n";
    if (!kept && excluded.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return;
    }
    common::writeFileAtomically(path, text.data(), text.size());
}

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
