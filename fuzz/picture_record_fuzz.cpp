// libFuzzer target: the picture record's reader, on whatever bytes stand in the web folder's
// record. Whatever they are, the reading ends, keeps within its bounds and trusts nothing of
// a record that is not whole and sound.
#include "generator/web/picture_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One web folder for every input, its record rewritten in place.
struct WebFolder {
    std::string path;
    int record;
};

const WebFolder& webFolder()
{
    static const WebFolder folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "picture-record-fuzz.XXXXXX").string();
        if (!::mkdtemp(path.data()))
            std::abort();
        path += '/';
        const int fd = ::open((path + generator::kPictureRecordFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            std::abort();
        return WebFolder{path, fd};
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const WebFolder& web = webFolder();
    if (::ftruncate(web.record, 0) != 0 || ::pwrite(web.record, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    std::string notice;
    const generator::PictureRecord record = generator::PictureRecord::read(web.path, notice);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // One picture a line after the header, at most; none without the header of this version.
    const std::string rules = " " + std::to_string(generator::kPictureRules) + "\n";
    if (record.pictures() > generator::kPictureRecordMaxPictures || (lines > 0 && record.pictures() > lines - 1))
        std::abort();
    if (!text.starts_with("varnook-images-3" + rules) && !text.starts_with("varnook-images-2" + rules)
        && record.pictures() != 0)
        std::abort();
    // Every entry, files and folders too, as the sweep of a rerun reads them: one a line.
    std::size_t entries = 0;
    const bool sound = generator::readRecordEntries(AT_FDCWD, web.path, [&](const generator::RecordedEntry& entry) {
        if (entry.path.empty() || entry.path.find('\n') != std::string_view::npos)
            std::abort();
        ++entries;
    });
    if ((lines > 0 && entries > lines - 1) || (!sound && entries != 0) || (sound && entries < record.pictures()))
        std::abort();
    // A line cut short by the end of the file is damage: nothing is trusted.
    if (!text.empty() && text.back() != '\n' && record.pictures() != 0)
        std::abort();
    // Every picture named is looked up; none of them exists, so none is up to date.
    std::size_t start = text.find('\n');
    for (int looked = 0; start != std::string_view::npos && looked < 8; ++looked) {
        const std::size_t end = text.find('\n', start + 1);
        const std::string_view line = text.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        const std::size_t name = line.rfind(' ');
        if (name != std::string_view::npos
            && record.upToDate(web.path, web.path + std::string(line.substr(name + 1)), web.path + "photo.jpg", 640))
            std::abort();
        start = end;
    }
    return 0;
}
