/*
 * Picks a decoder for a photo from its first 64 bytes and hands the whole source to the JPEG, PNG,
 * HEIF or AVIF opener. The bytes are read with pread, which leaves a descriptor's offset where it
 * was, or copied from the caller's buffer. The kind comes from a signature or, for ISO media
 * files, from the brands in the leading ftyp box. Anything else is refused with a DecodeError.
 */
#include "photo/decoder.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace photo {

namespace {

enum class Kind { jpeg, png, heif, avif, unknown };

bool isOneOf(std::string_view brand, std::initializer_list<std::string_view> brands)
{
    for (std::string_view b : brands)
        if (brand == b)
            return true;
    return false;
}

// What the first bytes say: a signature, or an ISO media file's brands.
Kind kindOf(const std::uint8_t* head, std::size_t size)
{
    // Fewer than two bytes are sent to the JPEG path rather than refused here.
    if (size < 2 || (head[0] == 0xFF && head[1] == 0xD8))
        return Kind::jpeg;
    if (size >= 8 && std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0)
        return Kind::png;
    if (size < 16 || std::memcmp(head + 4, "ftyp", 4) != 0)
        return Kind::unknown;
    // The ftyp box's big-endian size bounds the brand walk, and so do the bytes at hand, whichever
    // is smaller; a size below 12 leaves no brand to read.
    const std::size_t boxSize = std::size_t(head[0]) << 24 | std::size_t(head[1]) << 16 | std::size_t(head[2]) << 8
        | head[3];
    const std::size_t end = std::min(size, boxSize);
    const auto brandAt = [&](std::size_t at) { return std::string_view(reinterpret_cast<const char*>(head + at), 4); };
    // The major brand, then the compatible ones (after the minor version).
    bool heif = false;
    // Brands sit at 8, then 16, 20, 24 and on: the first step is 8, to jump the minor version at
    // 12. An AVIF brand anywhere wins at once, so a file listing both heic and avif opens as AVIF.
    for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        const std::string_view brand = brandAt(at);
        if (isOneOf(brand, {"avif", "avis"}))
            return Kind::avif;
        heif = heif || isOneOf(brand, {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"});
    }
    return heif ? Kind::heif : Kind::unknown;
}

} // namespace

std::unique_ptr<Decoder> openPhoto(const Source& source)
{
    std::uint8_t head[64];
    std::size_t size = 0;
    if (source.fd >= 0) {
        ssize_t n;
        do
            n = ::pread(source.fd, head, sizeof head, 0);
        while (n < 0 && errno == EINTR);
        // EINTR is retried above; a short file only gives fewer bytes, not an error.
        if (n < 0)
            throw DecodeError(readReason(errno));
        size = static_cast<std::size_t>(n);
    } else {
        size = std::min(source.size, sizeof head);
        if (size > 0)
            std::memcpy(head, source.data, size);
    }
    switch (kindOf(head, size)) {
    case Kind::png: return openPng(source);
    case Kind::heif: return openHeif(source);
    case Kind::avif: return openAvif(source);
    case Kind::jpeg: return openJpeg(source);
    case Kind::unknown: break;
    }
    throw DecodeError("ce n'est pas une image JPEG, PNG, HEIC ou AVIF");
}

} // namespace photo
