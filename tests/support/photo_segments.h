#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Metadata segments spliced into test JPEGs: an Exif block from a camera, an ICC profile.
namespace fixtures {

struct Camera {
    std::string make;
    std::string model;
    std::string taken; // "YYYY:MM:DD HH:MM:SS"
    int orientation = 1;
    bool exposure = false;                    // 1/250 s, f/2.8, ISO 100, 26 mm in the Exif IFD
    std::vector<std::uint8_t> thumbnail = {}; // a JPEG kept in IFD1, as cameras do
};

// An Exif APP1 body (little-endian TIFF): Make, Model, Orientation in IFD0, and
// DateTimeOriginal (and the exposure, when asked) in the Exif IFD; the thumbnail, if any,
// in IFD1.
std::vector<std::uint8_t> exifSegment(const Camera& camera);

// A Display P3 matrix/TRC profile (ICC v2): its primaries adapted to D50, and the sRGB
// curve as a sampled table.
std::vector<std::uint8_t> displayP3Profile();

// The APP2 body that carries a whole profile in one chunk.
std::vector<std::uint8_t> iccSegment(const std::vector<std::uint8_t>& profile);

// The JPEG with these segments (marker, body) right after its JFIF header.
std::vector<std::uint8_t> withSegments(std::vector<std::uint8_t> jpeg,
                                       const std::vector<std::pair<int, std::vector<std::uint8_t>>>& segments);

} // namespace fixtures
