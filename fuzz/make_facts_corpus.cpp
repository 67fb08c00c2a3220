// Writes the photo facts fuzzer's seed corpus: small JPEGs carrying Exif, IPTC and XMP as
// exiv2 writes them, and the leading segments (up to the image data) of any photos named.
#include "tests/support/jpeg_fixtures.h"

#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Builds a 9×5 fixture JPEG, opens it from memory with exiv2, fills fresh Exif, IPTC and XMP
// containers, and writes them into the image's in-memory copy. It then returns every byte of that
// copy. An orientation of 0 writes no orientation tag. Any other value is set before fill runs, so
// a recipe could still overwrite it.
std::vector<std::uint8_t> withTags(const std::function<void(Exiv2::ExifData&, Exiv2::IptcData&, Exiv2::XmpData&)>& fill,
                                   int orientation)
{
    const std::vector<std::uint8_t> jpeg = fixtures::makeJpeg({.width = 9, .height = 5});
    auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    if (orientation)
        exif["Exif.Image.Orientation"] = std::uint16_t(orientation);
    fill(exif, iptc, xmp);
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->setXmpData(xmp);
    // writeMetadata rewrites the image's io. The bytes must therefore be read from io after this
    // call, starting from offset 0, because its position is not known after the write.
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buffer = io.read(static_cast<long>(io.size()));
    return {buffer.pData_, buffer.pData_ + buffer.size_};
}

// The bytes up to the first scan's marker: all that is read of a photo.
std::vector<std::uint8_t> leadingSegments(const std::vector<std::uint8_t>& photo)
{
    // Starts past the two-byte start-of-image marker. Each segment's two big-endian length bytes
    // count themselves but not the marker, so the next marker is at pos + 2 + length. For example,
    // FF E1 00 10 at pos 2 moves pos to 20. The walk stops at FF DA, at a byte other than FF, or
    // when fewer than four bytes remain.
    std::size_t pos = 2;
    while (pos + 4 <= photo.size() && photo[pos] == 0xFF && photo[pos + 1] != 0xDA)
        pos += 2 + ((std::size_t(photo[pos + 2]) << 8) | photo[pos + 3]);
    // Keeps the two marker bytes found at pos. The slice is clipped to the photo's size in case a
    // length ran past its end.
    return {photo.begin(), photo.begin() + static_cast<long>(std::min(pos + 2, photo.size()))};
}

} // namespace

int main(int argc, char** argv)
{
    // The folder is required, and photos are optional. Exit status 2 marks a usage error.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_facts_corpus FOLDER [PHOTO...]\n");
        return 2;
    }
    // Silences exiv2's log so its warnings about the fixture or the named photos do not mix with
    // the summary line.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    const std::string folder = argv[1];
    int count = 0;
    // Every seed passes through here so that the final count covers both recipes and photos.
    const auto emit = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        fixtures::writeFile(folder + "/" + name, bytes);
        ++count;
    };
    using Fill = std::function<void(Exiv2::ExifData&, Exiv2::IptcData&, Exiv2::XmpData&)>;
    // clang-format off
    const std::pair<const char*, Fill> recipes[] = {
        {"exif", [](auto& exif, auto&, auto&) {
             exif["Exif.Image.Make"] = "Canon";
             exif["Exif.Image.Model"] = "Canon EOS 5D";
             exif["Exif.Image.ImageDescription"] = "Au bord du lac";
             exif["Exif.Photo.DateTimeOriginal"] = "2023:07:14 15:42:10";
             exif["Exif.Photo.OffsetTimeOriginal"] = "+02:00";
             exif["Exif.Photo.DateTimeDigitized"] = "2023:07:14 15:42:10";
             exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
             exif["Exif.Photo.MakerNote"] = "maker's notes";
         }},
        {"iptc", [](auto&, auto& iptc, auto&) {
             // Sets the envelope character set together with a caption given as UTF-8 bytes. The
             // "iptc-latin1" recipe below gives a caption whose bytes are not valid UTF-8 and sets
             // no character set.
             iptc["Iptc.Envelope.CharacterSet"] = "\x1B%G";
             iptc["Iptc.Application2.Caption"] = "\xC3\x89t\xC3\xA9 \xC3\xA0 la plage";
         }},
        {"iptc-latin1", [](auto&, auto& iptc, auto&) { iptc["Iptc.Application2.Caption"] = "\xC9t\xE9"; }},
        {"xmp", [](auto&, auto&, auto& xmp) {
             xmp["Xmp.dc.description"] = "lang=\"x-default\" Depuis XMP";
             xmp["Xmp.exif.DateTimeOriginal"] = "2023-07-14T15:42:10.52-05:30";
             xmp["Xmp.photoshop.DateCreated"] = "2023-07-14";
         }},
        {"all", [](auto& exif, auto& iptc, auto& xmp) {
             exif["Exif.Image.ImageDescription"] = "OLYMPUS DIGITAL CAMERA";
             exif["Exif.Photo.DateTimeOriginal"] = "2023:07:14 15:42:10";
             iptc["Iptc.Application2.Caption"] = "SONY DSC";
             xmp["Xmp.dc.description"] = "lang=\"fr\" <KENOX S630  / Samsung S630>";
             xmp["Xmp.exif.DateTimeOriginal"] = "2023-07-14T15:42:10+02:00";
         }},
    };
    // clang-format on
    int orientation = 0;
    // Orientation goes 0, 2, 4, 6, 8 in recipe order. So "exif" gets no tag, "iptc" gets 2,
    // "iptc-latin1" gets 4, "xmp" gets 6 and "all" gets 8.
    for (const auto& [name, fill] : recipes)
        emit(name, withTags(fill, orientation++ * 2));
    // Named photos become photo-1, photo-2 and so on, numbered from the first argument after the
    // folder.
    for (int i = 2; i < argc; ++i)
        emit("photo-" + std::to_string(i - 1), leadingSegments(fixtures::readFile(argv[i])));
    std::printf("%d seeds written to %s\n", count, folder.c_str());
    return 0;
}
