#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace generator {

// When a photo was taken, as the camera's clock read it.
struct DateTaken {
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool timeKnown = true;            // false for a day alone (XMP dates may give no time)
    std::optional<int> offsetMinutes; // east of UTC, when the photo says

    auto operator<=>(const DateTaken&) const = default;
};

// How the photo was exposed, as the camera wrote it; each part absent when unknown or
// out of any camera's range.
struct Exposure {
    std::optional<double> fNumber;
    std::optional<double> seconds;
    std::optional<unsigned> iso;
    std::optional<double> focalMillimetres;

    bool operator==(const Exposure&) const = default;
};

// What a photo says of itself, as far as it could be read.
struct PhotoFacts {
    int width = 0; // upright (after the Exif orientation); 0 when unknown
    int height = 0;
    std::optional<DateTaken> taken;
    std::string make; // UTF-8, trimmed; empty when unknown
    std::string model;
    std::string caption; // UTF-8; empty when none, or when only a camera's placeholder text
    Exposure exposure;
};

// Reads the photo's pixel size and metadata. A photo whose metadata is missing or damaged
// gives what could be read; it never throws.
PhotoFacts readPhotoFacts(const std::string& path);

// "14 juillet 2023, 15 h 42" (UTF-8); "14 juillet 2023" when only the day is known.
std::string frenchDate(const DateTaken& taken);

// "f/2,8 · 1/250 s · ISO 100 · 26 mm" (UTF-8): the parts known, in that order; "" when
// none is.
std::string frenchExposure(const Exposure& exposure);

// The photos' indexes, oldest first by the camera's clock (offsets aside); undated photos
// follow; photos of equal date keep their given order.
std::vector<std::size_t> dateOrder(const std::vector<PhotoFacts>& facts);

} // namespace generator
