// Resizes real photographs with brunsk's job (streamed decode, orientation, vectorised
// passes) and with the pixel-by-pixel definition of the arithmetic applied to the decode
// turned pixel by pixel, and reports any sample that differs. With --orientations each
// photo is also tried with an Exif orientation tag of 2 to 8 set on a copy.
//   brunsk_exactness [--orientations] SIZE PHOTO...
#include "resizer/jpeg_io.h"
#include "resizer/resample.h"
#include "resizer/resample_reference.h"
#include "resizer/resize_job.h"

#include "common/atomic_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// An APP1 Exif segment holding only the orientation, put right after SOI.
std::string withOrientation(const std::string& jpeg, int orientation)
{
    // Only the orientation byte varies, so each tagged copy differs from the photo by this one
    // segment and nothing else.
    const unsigned char segment[] = {0xFF,
                                     0xE1,
                                     0,
                                     34,
                                     'E',
                                     'x',
                                     'i',
                                     'f',
                                     0,
                                     0,
                                     'I',
                                     'I',
                                     42,
                                     0,
                                     8,
                                     0,
                                     0,
                                     0,
                                     1,
                                     0,
                                     0x12,
                                     0x01,
                                     3,
                                     0,
                                     1,
                                     0,
                                     0,
                                     0,
                                     std::uint8_t(orientation),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0};
    // The photo's first two bytes, its SOI marker, stay in front; the segment and then the rest of
    // the file follow unchanged.
    return jpeg.substr(0, 2) + std::string(reinterpret_cast<const char*>(segment), sizeof segment) + jpeg.substr(2);
}

} // namespace

// Each try resizes one photo by the job and by the reference path and compares them sample by
// sample; a difference or an error counts one failure.
int main(int argc, char** argv)
{
    // first indexes SIZE: 1 normally, 2 when --orientations leads, which is recognised only as the
    // first argument.
    int first = 1;
    bool orientations = false;
    if (argc > 1 && std::strcmp(argv[1], "--orientations") == 0) {
        orientations = true;
        ++first;
    }
    // SIZE and at least one PHOTO must follow; "brunsk_exactness --orientations 640" has argc 3,
    // below 4, so it exits with status 2.
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: brunsk_exactness [--orientations] SIZE PHOTO...\n");
        return 2;
    }
    const auto size = resizer::parseSizeArgument(argv[first]);
    if (!size) {
        std::fprintf(stderr, "bad size %s\n", argv[first]);
        return 2;
    }
    int failures = 0;
    for (int i = first + 1; i < argc; ++i) {
        try {
            // The photo is decoded once, unturned and unresized, as the common input of every
            // reference run; only the job reads the tagged copies.
            const std::string file = common::readWholeFile(argv[i]);
            photo::Header header;
            const resizer::RgbImage stored =
                resizer::decodeJpeg(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), header);
            // Without --orientations only 0 runs; with it, 0 and 2 through 8, eight tries per
            // photo.
            for (int orientation = 0; orientation <= (orientations ? 8 : 0); ++orientation) {
                if (orientation == 1)
                    continue; // 0: the file as it is
                const std::string data = orientation == 0 ? file : withOrientation(file, orientation);
                photo::Header seen;
                // One size is asked for, so exactly one entry comes back; seen receives the header
                // the job read, with the orientation it applied.
                const auto made = resizer::resizeToImages(
                    photo::Source::memory(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
                    {*size}, seen);
                // The job reports a failed resize in the entry, so it is rethrown here to reach
                // the per-photo catch.
                if (!made.front().made)
                    throw std::runtime_error(made.front().error);
                const resizer::RgbImage& fast = made.front().image;
                // The orientation the job reports is used, not the one inserted, so both paths
                // turn the image alike.
                const resizer::RgbImage upright = resizer::detail::referenceOrient(stored, seen.orientation);
                // The reference takes the job's output dimensions, so only samples are compared
                // and both pixel arrays have the same length for the loop below.
                resizer::RgbImage plain(fast.width, fast.height);
                const auto& lanczos3 = resizer::filterAt(resizer::FilterIndex::Lanczos3);
                resizer::detail::referenceStretchImage(upright, plain, lanczos3.filter, lanczos3.support);
                std::size_t differ = 0;
                for (std::size_t k = 0; k < fast.pixels.size(); ++k)
                    differ += fast.pixels[k] != plain.pixels[k];
                // The temporary from to_string lives to the end of the full expression, so its
                // c_str stays valid through the printf.
                std::printf("%s (orientation %d) %dx%d -> %dx%d: %s\n", argv[i], seen.orientation, stored.width,
                            stored.height, fast.width, fast.height,
                            differ ? (std::to_string(differ) + " samples differ").c_str() : "identical");
                failures += differ != 0;
            }
        } catch (const std::exception& e) {
            // An error ends the remaining tries for this photo but not the run.
            std::printf("%s: %s\n", argv[i], e.what());
            ++failures;
        }
    }
    // Status 1 when any try differed or failed, else 0; argument errors left earlier with 2.
    return failures ? 1 : 0;
}
