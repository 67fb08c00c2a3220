#include "generator/album/album_settings.h"

#include "generator/album/album_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace generator {

int AlbumSettings::imagesPerPhoto() const
{
    return static_cast<int>(albumFormat(pageFormat).pictures.size());
}

PhotoOrder AlbumSettings::effectiveOrder() const
{
    return photoOrder.value_or(albumFormat(pageFormat).defaultOrder);
}

double thumbnailsPerFrameFromText(std::string_view text)
{
    std::size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string_view::npos)
        return 0;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    // Digits with an optional fraction only: an exponent or "inf" is not a count.
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
    }
    double value = 0;
    const auto [ptr, error] = std::from_chars(text.data() + pos, text.data() + end, value, std::chars_format::fixed);
    (void)ptr;
    // Beyond a double's range is still a number: a huge one, or one too close to 0.
    const std::string_view whole = text.substr(pos, end - pos).substr(0, text.substr(pos, end - pos).find('.'));
    if (error == std::errc::result_out_of_range)
        value = whole.find_first_not_of('0') != std::string_view::npos ? std::numeric_limits<double>::max() : 0;
    else if (error != std::errc() || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

} // namespace generator
