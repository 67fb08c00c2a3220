// libFuzzer target: what varnook reads of a photo (its size, date, camera and caption), from
// a file as the album reads it. The texts must come out as promised whatever the bytes.
#include "generator/album/photo_facts.h"
#include "generator/album/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// One memory file for every input, read back by its name as the album reads a photo.
struct PhotoFile {
    int fd;
    std::string path;
};

const PhotoFile& photoFile()
{
    static const PhotoFile file = [] {
        const int fd = ::memfd_create("photo-facts-fuzz", MFD_CLOEXEC);
        if (fd < 0)
            std::abort();
        return PhotoFile{fd, "/proc/self/fd/" + std::to_string(fd)};
    }();
    return file;
}

void checkText(const std::string& text, std::size_t bound)
{
    if (text.size() > bound || !generator::detail::isValidUtf8(text))
        std::abort();
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            std::abort();
    }
    if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const PhotoFile& photo = photoFile();
    if (::ftruncate(photo.fd, 0) != 0 || ::pwrite(photo.fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const generator::PhotoFacts facts = generator::readPhotoFacts(photo.path);
    checkText(facts.caption, 2000);
    checkText(facts.make, 200);
    checkText(facts.model, 200);
    if (facts.width < 0 || facts.height < 0 || (facts.width == 0) != (facts.height == 0))
        std::abort();
    if (facts.taken) {
        const generator::DateTaken& d = *facts.taken;
        if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 || d.hour > 23 || d.minute < 0
            || d.minute > 59 || d.second < 0 || d.second > 60 || d.year < 1 || d.year > 9999)
            std::abort();
        if (d.offsetMinutes && (*d.offsetMinutes < -24 * 60 || *d.offsetMinutes > 24 * 60))
            std::abort();
        if (!generator::detail::isValidUtf8(generator::frenchDate(d)))
            std::abort();
    }
    return 0;
}
