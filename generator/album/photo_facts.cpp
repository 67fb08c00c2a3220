#include "generator/album/photo_facts.h"

#include "generator/album/media_kind.h"
#include "generator/album/utf8.h"

#include "photo/exif.h"
#include "photo/heif_layout.h"
#include "photo/jpeg_markers.h"

#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <tuple>
#include <vector>

namespace generator {

namespace {

using photo::Bytes;

constexpr std::size_t kCaptionBytes = 2000;
constexpr std::size_t kNameBytes = 200;

// ---------------------------------------------------------------------------------------
// Texts: whatever the bytes, UTF-8 without control characters, trimmed and bounded.

enum class Charset { Guess, Utf8, Latin1 };

// Windows-1252's letters in 0x80-0x9F: what "Latin-1" text from Windows software means.
// clang-format off
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t fromLatin1(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : byte;
    return byte;
}

bool isSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0 ||
           c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029;
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Decodes, drops control characters (line breaks and tabs become spaces), folds runs of
// blanks into one, trims, and cuts on a character boundary within maxBytes.
std::string cleanText(std::string_view raw, Charset charset, std::size_t maxBytes)
{
    if (charset == Charset::Guess)
        charset = detail::isValidUtf8(raw) ? Charset::Utf8 : Charset::Latin1;
    std::string out;
    out.reserve(std::min(raw.size(), maxBytes));
    bool pendingSpace = false;
    for (std::size_t pos = 0; pos < raw.size();) {
        char32_t c;
        if (charset == Charset::Latin1) {
            c = fromLatin1(static_cast<unsigned char>(raw[pos++]));
        } else if (auto code = detail::nextCodePoint(raw, pos)) {
            c = *code;
        } else {
            c = 0xFFFD;
            ++pos;
        }
        if (isSpace(c)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (isControl(c))
            continue;
        std::string piece = pendingSpace ? " " : "";
        detail::appendUtf8(piece, c);
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        pendingSpace = false;
    }
    return out;
}

// Exif ASCII fields end at their first NUL; the rest is padding.
std::string_view untilNul(std::string_view text)
{
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// What cameras and their software write where a caption belongs.
bool isPlaceholder(const std::string& caption, const std::string& make, const std::string& model)
{
    static constexpr std::string_view kPlaceholders[] = {
        "olympus digital camera", "sony dsc", "konica minolta digital camera", "minolta digital camera",
        "digital camera", "samsung", "samsung digital camera", "exif_jpeg_picture", "exif jpeg picture",
        "lead technologies inc. v1.01", "default", "pentax digital camera", "nikon digital camera",
        "kodak digital still camera", "casio digital camera", "sanyo digital camera", "sanyo dsc",
        "ricoh digital camera", "fujifilm digital camera", "digimax", "dsc", "dcim", "image", "picture",
        "photo", "camera", "untitled", "jpeg", "jpg", "no description", "description", "none"};
    const std::string lower = lowerAscii(caption);
    for (std::string_view placeholder : kPlaceholders) {
        if (lower == placeholder)
            return true;
    }
    // Some cameras write their own name instead, bare or in angle brackets
    // ("<KENOX S630  / Samsung S630>"); nobody captions a photo that way.
    if (lower.size() >= 2 && lower.front() == '<' && lower.back() == '>')
        return true;
    const std::string lowerMake = lowerAscii(make);
    const std::string lowerModel = lowerAscii(model);
    if (!lowerModel.empty() && (lower == lowerModel || lower == lowerMake + " " + lowerModel))
        return true;
    if (!lowerMake.empty() && lower == lowerMake)
        return true;
    // Only question marks or dashes: a field a tool left empty.
    return std::all_of(lower.begin(), lower.end(), [](char c) { return c == '?' || c == '_' || c == '-' || c == '.'; });
}

// ---------------------------------------------------------------------------------------
// Dates.

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysIn(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

bool isPossible(const DateTaken& d)
{
    return d.year >= 1800 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= daysIn(d.year, d.month) && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 &&
           d.minute <= 59 && d.second >= 0 && d.second <= 60;
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool digits(int count, int& value)
    {
        if (text_.size() - pos_ < std::size_t(count))
            return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text_[pos_ + std::size_t(i)];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        pos_ += std::size_t(count);
        return true;
    }
    bool oneOf(std::string_view chars)
    {
        if (pos_ < text_.size() && chars.find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
            return true;
        }
        return false;
    }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void skipFraction()
    {
        if (peek() == '.' || peek() == ',') {
            ++pos_;
            while (peek() >= '0' && peek() <= '9')
                ++pos_;
        }
    }
    bool atEnd() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};
// clang-format on

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "+02:00", "-0530", "Z"; nullopt when absent or not an offset a clock can have.
std::optional<int> parseOffset(Cursor& in)
{
    if (in.oneOf("Z"))
        return 0;
    const char sign = in.peek();
    if (!in.oneOf("+-"))
        return std::nullopt;
    int hours = 0;
    int minutes = 0;
    if (!in.digits(2, hours))
        return std::nullopt;
    in.oneOf(":");
    if (!in.digits(2, minutes))
        return std::nullopt;
    if (hours > 14 || minutes > 59 || hours * 60 + minutes > 14 * 60)
        return std::nullopt;
    return (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
}

std::optional<int> parseOffsetText(std::string_view text)
{
    Cursor in(trimmed(untilNul(text)));
    auto offset = parseOffset(in);
    return offset && in.atEnd() ? offset : std::nullopt;
}

// "2023:07:14 15:42:10" as Exif writes it, "2023-07-14T15:42:10.25+02:00" as XMP does, and
// the variants tools write (other separators, no seconds, a date alone in XMP).
std::optional<DateTaken> parseDate(std::string_view text, bool dateAloneAllowed)
{
    Cursor in(trimmed(untilNul(text)));
    DateTaken d;
    if (!in.digits(4, d.year) || !in.oneOf(":-/") || !in.digits(2, d.month) || !in.oneOf(":-/") || !in.digits(2, d.day))
        return std::nullopt;
    if (in.atEnd()) {
        if (!dateAloneAllowed)
            return std::nullopt;
        d.timeKnown = false;
        return isPossible(d) ? std::optional(d) : std::nullopt;
    }
    if (!in.oneOf("T ") || !in.digits(2, d.hour) || !in.oneOf(":") || !in.digits(2, d.minute))
        return std::nullopt;
    if (in.oneOf(":")) {
        if (!in.digits(2, d.second))
            return std::nullopt;
        in.skipFraction();
    }
    if (!in.atEnd()) {
        d.offsetMinutes = parseOffset(in);
        if (!d.offsetMinutes || !in.atEnd())
            return std::nullopt;
    }
    return isPossible(d) ? std::optional(d) : std::nullopt;
}

auto wallClock(const DateTaken& d)
{
    return std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second);
}

// ---------------------------------------------------------------------------------------
// The metadata, through exiv2.

void lockXmp(void* mutex, bool lock)
{
    if (lock)
        static_cast<std::mutex*>(mutex)->lock();
    else
        static_cast<std::mutex*>(mutex)->unlock();
}

void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Warnings about odd files are not the user's business: a photo gives what it can.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // HEIC and AVIF photos: exiv2 reads their boxes only when asked to.
        Exiv2::enableBMFF(true);
        static std::mutex xmpMutex;
        try {
            Exiv2::XmpParser::initialize(lockXmp, &xmpMutex);
        } catch (...) {
        }
    });
}

template <typename Datum>
std::string rawBytes(const Datum& datum)
{
    const long size = datum.size();
    if (size <= 0 || size > 1 << 20)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    const long copied = datum.copy(reinterpret_cast<Exiv2::byte*>(out.data()), Exiv2::littleEndian);
    out.resize(static_cast<std::size_t>(std::clamp(copied, 0L, size)));
    return out;
}

bool isTextType(Exiv2::TypeId type)
{
    return type == Exiv2::asciiString || type == Exiv2::undefined || type == Exiv2::unsignedByte
        || type == Exiv2::string;
}

// A TIFF block as Exif holds it, read in its own byte order.
struct TiffView {
    const std::uint8_t* bytes;
    std::size_t length;
    bool big;

    std::uint32_t get(std::size_t at, int count) const
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | bytes[at + std::size_t(big ? i : count - 1 - i)];
        return value;
    }
};

// An entry kept for exiv2: its value's bytes lie in the block.
struct KeptEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::size_t from;
    std::uint32_t count;
};

// The first entry of each wanted tag in the IFD at `at` whose value lies whole in the block,
// of the text types only (byte, ASCII, undefined: one byte a count); and, when asked, where
// the Exif IFD pointer leads.
void keepEntries(const TiffView& tiff, std::uint32_t at, std::initializer_list<std::uint16_t> wanted,
                 std::vector<KeptEntry>& kept, std::uint32_t* exifIfd)
{
    if (at < 8 || at > tiff.length || tiff.length - at < 2)
        return;
    const std::uint32_t entries = tiff.get(at, 2);
    for (std::size_t i = 0, entry = std::size_t(at) + 2; i < entries && entry + 12 <= tiff.length; ++i, entry += 12) {
        const auto tag = static_cast<std::uint16_t>(tiff.get(entry, 2));
        const auto type = static_cast<std::uint16_t>(tiff.get(entry + 2, 2));
        const std::uint32_t count = tiff.get(entry + 4, 4);
        if (exifIfd && tag == 0x8769 && (type == 4 || type == 13) && count == 1 && !*exifIfd) {
            *exifIfd = tiff.get(entry + 8, 4);
            continue;
        }
        const bool text = type == 1 || type == 2 || type == 7;
        const bool taken = std::any_of(kept.begin(), kept.end(), [&](const KeptEntry& k) { return k.tag == tag; });
        if (!text || taken || std::find(wanted.begin(), wanted.end(), tag) == wanted.end())
            continue;
        const std::size_t from = count <= 4 ? entry + 8 : tiff.get(entry + 8, 4);
        if (from <= tiff.length && count <= tiff.length - from)
            kept.push_back({tag, type, from, count});
    }
}

// A little-endian TIFF of IFD0 (linked to the Exif IFD when it has entries), the Exif IFD,
// then the values.
Bytes tiffOf(const TiffView& tiff, const std::vector<KeptEntry>& ifd0, const std::vector<KeptEntry>& exifIfd)
{
    Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    const std::size_t exifIfdAt = 8 + 2 + 12 * (ifd0.size() + (exifIfd.empty() ? 0 : 1)) + 4;
    out.resize(exifIfd.empty() ? exifIfdAt : exifIfdAt + 2 + 12 * exifIfd.size() + 4, 0);
    const auto writeIfd = [&](std::size_t at, const std::vector<KeptEntry>& entries, bool linkExif) {
        put(at, static_cast<std::uint32_t>(entries.size() + (linkExif ? 1 : 0)), 2);
        at += 2;
        for (const KeptEntry& k : entries) {
            put(at, k.tag, 2), put(at + 2, k.type, 2), put(at + 4, k.count, 4);
            const std::uint8_t* value = tiff.bytes + k.from;
            if (k.count <= 4) {
                std::copy(value, value + k.count, out.begin() + static_cast<std::ptrdiff_t>(at + 8));
            } else {
                put(at + 8, static_cast<std::uint32_t>(out.size()), 4);
                out.insert(out.end(), value, value + k.count);
                if (out.size() % 2)
                    out.push_back(0);
            }
            at += 12;
        }
        if (linkExif)
            put(at, 0x8769, 2), put(at + 2, 4, 2), put(at + 4, 1, 4), put(at + 8, std::uint32_t(exifIfdAt), 4);
    };
    writeIfd(8, ifd0, !exifIfd.empty());
    if (!exifIfd.empty())
        writeIfd(exifIfdAt, exifIfd, false);
    return out;
}

// The Exif entries the facts come from, copied into a small TIFF of their own: exiv2 decodes
// that and nothing else. Handed the whole block, it copied every entry it found, and entries
// may all name the same bytes: one photo of 256 entries of 60 KB in several IFDs cost 82 MB.
// Here at most eight text entries are kept, each within the segment (64 KiB). The maker's
// notes, the thumbnail's IFD and the GPS IFD, the dearest to decode, go too.
Bytes essentialExif(const Bytes& payload)
{
    if (payload.size() < 6 + 8)
        return {};
    const TiffView tiff{payload.data() + 6, payload.size() - 6, payload[6] == 'M'};
    if (!((payload[6] == 'I' && payload[7] == 'I') || (payload[6] == 'M' && payload[7] == 'M')))
        return {};
    std::vector<KeptEntry> ifd0;
    std::vector<KeptEntry> exifIfd;
    std::uint32_t exifAt = 0;
    keepEntries(tiff, tiff.get(4, 4), {0x010F, 0x0110, 0x010E}, ifd0, &exifAt);
    keepEntries(tiff, exifAt, {0x9003, 0x9004, 0x9010, 0x9011, 0x9012}, exifIfd, nullptr);
    if (ifd0.empty() && exifIfd.empty())
        return {};
    return tiffOf(tiff, ifd0, exifIfd);
}

// A rational or integer entry of the IFD at `at` as a number, when its value lies whole in
// the block and makes sense (no zero denominator).
std::optional<double> numberEntry(const TiffView& tiff, std::uint32_t at, std::uint16_t wanted)
{
    if (at < 8 || at > tiff.length || tiff.length - at < 2)
        return std::nullopt;
    const std::uint32_t entries = tiff.get(at, 2);
    for (std::size_t i = 0, entry = std::size_t(at) + 2; i < entries && entry + 12 <= tiff.length; ++i, entry += 12) {
        if (tiff.get(entry, 2) != wanted)
            continue;
        const std::uint32_t type = tiff.get(entry + 2, 2);
        if (tiff.get(entry + 4, 4) < 1)
            return std::nullopt;
        if (type == 3)
            return static_cast<double>(tiff.get(entry + 8, 2));
        if (type == 4)
            return static_cast<double>(tiff.get(entry + 8, 4));
        if (type != 5)
            return std::nullopt;
        const std::uint32_t from = tiff.get(entry + 8, 4);
        if (from > tiff.length || tiff.length - from < 8 || tiff.get(from + 4, 4) == 0)
            return std::nullopt;
        return static_cast<double>(tiff.get(from, 4)) / tiff.get(from + 4, 4);
    }
    return std::nullopt;
}

std::optional<double> within(std::optional<double> value, double low, double high)
{
    return value && *value >= low && *value <= high ? value : std::nullopt;
}

// Aperture, shutter time, ISO and focal length from the Exif IFD; the bounds leave out
// what no camera writes (a zero, a placeholder 65535, a damaged entry).
Exposure readExposure(const Bytes& payload)
{
    Exposure exposure;
    if (payload.size() < 6 + 8
        || !((payload[6] == 'I' && payload[7] == 'I') || (payload[6] == 'M' && payload[7] == 'M')))
        return exposure;
    const TiffView tiff{payload.data() + 6, payload.size() - 6, payload[6] == 'M'};
    const std::optional<double> exifAt = numberEntry(tiff, tiff.get(4, 4), 0x8769);
    if (!exifAt)
        return exposure;
    const auto at = static_cast<std::uint32_t>(*exifAt);
    exposure.fNumber = within(numberEntry(tiff, at, 0x829D), 0.5, 256);
    exposure.seconds = within(numberEntry(tiff, at, 0x829A), 1e-6, 3600);
    if (const std::optional<double> iso = within(numberEntry(tiff, at, 0x8827), 1, 65534))
        exposure.iso = static_cast<unsigned>(*iso);
    exposure.focalMillimetres = within(numberEntry(tiff, at, 0x920A), 0.5, 5000);
    return exposure;
}

// A number with at most one decimal, a comma for the point, no ",0".
std::string frenchDecimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0)
        out.resize(out.size() - 2);
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

// Shutter times as cameras mark them: 1/250 s; 0,4 s or 2 s when not a fraction of one.
std::string shutterText(double seconds)
{
    const double per = 1 / seconds;
    const double whole = std::round(per);
    if (seconds < 1 && std::abs(per - whole) <= 0.05 * per && whole >= 2)
        return "1/" + std::to_string(static_cast<long>(whole)) + " s";
    return frenchDecimal(seconds) + " s";
}

struct ExifTexts {
    std::string make;
    std::string model;
    std::string description;
    std::string dateOriginal;
    std::string dateDigitized;
    std::string offsetOriginal;
    std::string offsetDigitized;
    std::string offset; // of the file's last change, by the same clock
};

ExifTexts exifTextsOf(const Exiv2::ExifData& data)
{
    ExifTexts texts;
    try {
        for (const Exiv2::Exifdatum& datum : data) {
            if (!isTextType(datum.typeId()))
                continue;
            const std::string group = datum.groupName();
            const std::uint16_t tag = datum.tag();
            std::string* target = nullptr;
            if (group == "Image") {
                if (tag == 0x010F)
                    target = &texts.make;
                else if (tag == 0x0110)
                    target = &texts.model;
                else if (tag == 0x010E)
                    target = &texts.description;
            } else if (group == "Photo") {
                if (tag == 0x9003)
                    target = &texts.dateOriginal;
                else if (tag == 0x9004)
                    target = &texts.dateDigitized;
                else if (tag == 0x9011)
                    target = &texts.offsetOriginal;
                else if (tag == 0x9012)
                    target = &texts.offsetDigitized;
                else if (tag == 0x9010)
                    target = &texts.offset;
            }
            if (target && target->empty())
                *target = std::string(untilNul(rawBytes(datum)));
        }
    } catch (...) {
    }
    return texts;
}

ExifTexts readExif(const Bytes& payload)
{
    const Bytes tiff = essentialExif(payload);
    if (tiff.empty())
        return {};
    Exiv2::ExifData data;
    try {
        Exiv2::ExifParser::decode(data, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
    } catch (...) {
        // What was decoded before the fault is still worth reading.
    }
    return exifTextsOf(data);
}

struct XmpTexts {
    std::string description;
    std::string dateOriginal;
    std::string dateCreated;
};

std::string langAltText(const Exiv2::Xmpdatum& datum)
{
    const Exiv2::Value& value = datum.value();
    if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
        const auto fallback = alt->value_.find("x-default");
        if (fallback != alt->value_.end() && !cleanText(fallback->second, Charset::Utf8, kCaptionBytes).empty())
            return fallback->second;
        for (const auto& [language, text] : alt->value_) {
            if (!cleanText(text, Charset::Utf8, kCaptionBytes).empty())
                return text;
        }
        return {};
    }
    return value.toString();
}

XmpTexts readXmp(const std::string& packet)
{
    XmpTexts texts;
    Exiv2::XmpData data;
    try {
        // A packet the toolkit gives up on may still have given some properties.
        Exiv2::XmpParser::decode(data, packet);
        for (const Exiv2::Xmpdatum& datum : data) {
            const std::string key = datum.key();
            if (key == "Xmp.dc.description" && texts.description.empty())
                texts.description = langAltText(datum);
            else if (key == "Xmp.exif.DateTimeOriginal" && texts.dateOriginal.empty())
                texts.dateOriginal = datum.toString();
            else if (key == "Xmp.photoshop.DateCreated" && texts.dateCreated.empty())
                texts.dateCreated = datum.toString();
        }
    } catch (...) {
    }
    return texts;
}

struct IptcTexts {
    std::string caption;
    Charset charset = Charset::Guess;
};

IptcTexts readIptc(const Bytes& photoshop)
{
    IptcTexts texts;
    try {
        // The IPTC block may come in pieces, each in a resource block of its own.
        Bytes iptc;
        const Exiv2::byte* at = photoshop.data();
        const Exiv2::byte* end = at + photoshop.size();
        const Exiv2::byte* record = nullptr;
        std::uint32_t headerSize = 0;
        std::uint32_t dataSize = 0;
        while (at < end
               && Exiv2::Photoshop::locateIptcIrb(at, static_cast<long>(end - at), &record, &headerSize, &dataSize)
                   == 0) {
            const Exiv2::byte* data = record + headerSize;
            if (data < at || data > end || std::size_t(end - data) < dataSize)
                break;
            iptc.insert(iptc.end(), data, data + dataSize);
            const std::size_t step = headerSize + dataSize + (dataSize & 1);
            if (std::size_t(end - record) <= step)
                break;
            at = record + step;
        }
        if (iptc.empty())
            return texts;
        Exiv2::IptcData data;
        if (Exiv2::IptcParser::decode(data, iptc.data(), static_cast<std::uint32_t>(iptc.size())) != 0)
            return texts;
        for (const Exiv2::Iptcdatum& datum : data) {
            if (datum.record() == 1 && datum.tag() == 90) {
                const std::string set = rawBytes(datum);
                if (set == "\x1B%G")
                    texts.charset = Charset::Utf8;
                else if (set == "\x1B.A" || set == "\x1B-A")
                    texts.charset = Charset::Latin1;
            } else if (datum.record() == 2 && datum.tag() == 120 && texts.caption.empty()) {
                texts.caption = rawBytes(datum);
            }
        }
    } catch (...) {
    }
    return texts;
}

// Whether an XMP packet names one of the dates read, followed closely by an ISO date and
// time ("2023-07-14T15:42"), when only a date with its offset would do.
bool mayHoldDate(const std::string& packet, bool withTime)
{
    for (std::string_view name : {"DateTimeOriginal", "DateCreated"}) {
        for (std::size_t at = packet.find(name); at != std::string::npos; at = packet.find(name, at + 1)) {
            if (!withTime)
                return true;
            const std::string_view near = std::string_view(packet).substr(at + name.size(), 64);
            for (std::size_t t = near.find('T'); t != std::string_view::npos; t = near.find('T', t + 1)) {
                const auto digit = [](char c) { return c >= '0' && c <= '9'; };
                if (t > 0 && t + 1 < near.size() && digit(near[t - 1]) && digit(near[t + 1]))
                    return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------

// An Exif date with its own offset, else the camera clock's (a camera that gives one offset
// gives its clock's).
std::optional<DateTaken> exifDate(const std::string& text, const std::string& offset, std::optional<int> clockOffset)
{
    auto date = parseDate(text, false);
    if (date) {
        date->offsetMinutes = parseOffsetText(offset);
        if (!date->offsetMinutes)
            date->offsetMinutes = clockOffset;
    }
    return date;
}

// The XMP dates carry their offset, which may be all an Exif date lacks.
void takeXmpDates(const XmpTexts& xmp, std::optional<DateTaken>& taken)
{
    for (const std::string* text : {&xmp.dateOriginal, &xmp.dateCreated}) {
        const auto date = parseDate(*text, true);
        if (!date)
            continue;
        if (!taken) {
            taken = date;
        } else if (!taken->offsetMinutes && date->offsetMinutes && date->timeKnown
                   && std::tie(date->year, date->month, date->day, date->hour, date->minute)
                       == std::tie(taken->year, taken->month, taken->day, taken->hour, taken->minute)) {
            taken->offsetMinutes = date->offsetMinutes;
        }
    }
}

// The first caption that is not a camera's placeholder: XMP, then IPTC, then Exif.
std::string chosenCaption(const PhotoFacts& facts, const XmpTexts& xmp, const photo::JpegSegments& segments,
                          const ExifTexts& exif)
{
    const auto usable = [&](const std::string& caption) {
        return !caption.empty() && !isPlaceholder(caption, facts.make, facts.model);
    };
    std::string caption = cleanText(xmp.description, Charset::Utf8, kCaptionBytes);
    if (!usable(caption) && !segments.photoshop.empty()) {
        const IptcTexts iptc = readIptc(segments.photoshop);
        caption = cleanText(iptc.caption, iptc.charset, kCaptionBytes);
    }
    if (!usable(caption))
        caption = cleanText(untilNul(exif.description), Charset::Guess, kCaptionBytes);
    return usable(caption) ? caption : std::string();
}

PhotoFacts readOpenPhoto(int fd)
{
    PhotoFacts facts;
    const photo::FileBytes file(fd);
    const photo::JpegSegments segments = photo::readJpegSegments(file);

    // Read by brunsk's rule, so the sizes the pages give are those of its copies.
    if (segments.frameWidth > 0 && segments.frameHeight > 0) {
        const bool turned = photo::swapsSides(segments.orientation());
        facts.width = turned ? segments.frameHeight : segments.frameWidth;
        facts.height = turned ? segments.frameWidth : segments.frameHeight;
    }

    prepareExiv2();
    const ExifTexts exif = segments.exif.empty() ? ExifTexts{} : readExif(segments.exif);
    facts.make = cleanText(exif.make, Charset::Guess, kNameBytes);
    facts.model = cleanText(exif.model, Charset::Guess, kNameBytes);

    const std::optional<int> clockOffset = parseOffsetText(exif.offset);
    facts.taken = exifDate(exif.dateOriginal, exif.offsetOriginal, clockOffset);
    // The toolkit's parse of a packet is the dearest part of a photo (0.1 to 0.4 ms): it is
    // left out when the packet cannot hold what is missing, its names spelled out in it.
    const std::string& packet = segments.xmp;
    const bool xmpWanted = packet.find("description") != std::string::npos
        || (!facts.taken && mayHoldDate(packet, false))
        || (facts.taken && !facts.taken->offsetMinutes && mayHoldDate(packet, true));
    const XmpTexts xmp = xmpWanted ? readXmp(packet) : XmpTexts{};
    takeXmpDates(xmp, facts.taken);
    if (!facts.taken)
        facts.taken = exifDate(exif.dateDigitized, exif.offsetDigitized, clockOffset);

    facts.caption = chosenCaption(facts, xmp, segments, exif);
    if (!segments.exif.empty())
        facts.exposure = readExposure(segments.exif);
    return facts;
}

// The camera's clock when the photo says nothing of its date: the file's last change, as
// a screenshot or a phone's copy has it.
std::optional<DateTaken> fileDate(const struct stat& status)
{
    struct tm local {};
    if (!::localtime_r(&status.st_mtime, &local))
        return std::nullopt;
    DateTaken date;
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
    date.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return date;
}

// HEIC, AVIF and PNG photos: exiv2 finds their Exif and XMP in their own boxes and chunks.
PhotoFacts readOtherPhoto(const std::string& path, MediaKind kind, const struct stat& status)
{
    PhotoFacts facts;
    prepareExiv2();
    ExifTexts exif;
    XmpTexts xmp;
    int orientation = 1;
    try {
        const Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        facts.width = image->pixelWidth();
        facts.height = image->pixelHeight();
        exif = exifTextsOf(image->exifData());
        const auto tag = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (tag != image->exifData().end() && tag->count() == 1)
            orientation = static_cast<int>(tag->toLong());
        const std::string& packet = image->xmpPacket();
        if (packet.find("description") != std::string::npos || mayHoldDate(packet, false))
            xmp = readXmp(packet);
    } catch (...) {
        // What could be read stays; a file exiv2 cannot read gives its date alone.
    }
    if (facts.width < 0 || facts.height < 0)
        facts.width = facts.height = 0;
    if (kind == MediaKind::Png) {
        // brunsk turns a PNG by its orientation tag.
        if (orientation >= 1 && orientation <= 8 && photo::swapsSides(orientation))
            std::swap(facts.width, facts.height);
    } else {
        // HEIC and AVIF are turned by their own rotation, which the tag only repeats; exiv2
        // gives the first declared size, a tile's in a grid.
        facts.width = facts.height = 0;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            struct stat opened {};
            if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
                const photo::HeifCost boxes = photo::heifCost(photo::Source::descriptor(fd));
                facts.width = boxes.width;
                facts.height = boxes.height;
            }
            ::close(fd);
        }
    }
    facts.make = cleanText(exif.make, Charset::Guess, kNameBytes);
    facts.model = cleanText(exif.model, Charset::Guess, kNameBytes);
    const std::optional<int> clockOffset = parseOffsetText(exif.offset);
    facts.taken = exifDate(exif.dateOriginal, exif.offsetOriginal, clockOffset);
    takeXmpDates(xmp, facts.taken);
    if (!facts.taken)
        facts.taken = exifDate(exif.dateDigitized, exif.offsetDigitized, clockOffset);
    if (!facts.taken)
        facts.taken = fileDate(status);
    facts.caption = chosenCaption(facts, xmp, photo::JpegSegments{}, exif);
    return facts;
}

} // namespace

PhotoFacts readPhotoFacts(const std::string& path)
{
    try {
        // Only a regular file is opened: a FIFO or a device must neither block nor be woken.
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return {};
        const MediaKind kind = mediaKindOfName(path.substr(path.rfind('/') + 1));
        if (kind == MediaKind::Heif || kind == MediaKind::Avif || kind == MediaKind::Png)
            return readOtherPhoto(path, kind, status);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return {};
        PhotoFacts facts;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
            facts = readOpenPhoto(fd);
        ::close(fd);
        return facts;
    } catch (...) {
        return {};
    }
}

std::string frenchDate(const DateTaken& taken)
{
    static constexpr const char* kMonths[] = {"janvier",   "f\u00e9vrier", "mars",     "avril",
                                              "mai",       "juin",         "juillet",  "ao\u00fbt",
                                              "septembre", "octobre",      "novembre", "d\u00e9cembre"};
    if (taken.month < 1 || taken.month > 12)
        return {};
    std::string text = taken.day == 1 ? "1er" : std::to_string(taken.day);
    text += ' ';
    text += kMonths[taken.month - 1];
    text += ' ';
    text += std::to_string(taken.year);
    if (taken.timeKnown) {
        text += ", ";
        text += std::to_string(taken.hour);
        text += " h ";
        if (taken.minute < 10)
            text += '0';
        text += std::to_string(taken.minute);
    }
    return text;
}

std::string frenchExposure(const Exposure& exposure)
{
    std::vector<std::string> parts;
    if (exposure.fNumber)
        parts.push_back("f/" + frenchDecimal(*exposure.fNumber));
    if (exposure.seconds)
        parts.push_back(shutterText(*exposure.seconds));
    if (exposure.iso)
        parts.push_back("ISO " + std::to_string(*exposure.iso));
    if (exposure.focalMillimetres)
        parts.push_back(frenchDecimal(*exposure.focalMillimetres) + " mm");
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " \u00b7 ") + part;
    return text;
}

// Dates compare by the camera's wall clock, offsets aside: it is the time the pages show,
// so the order reads right beside it, and one rule for every pair keeps the order
// consistent when some photos carry an offset and others do not.
std::vector<std::size_t> dateOrder(const std::vector<PhotoFacts>& facts)
{
    std::vector<std::size_t> order(facts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& left = facts[a].taken;
        const auto& right = facts[b].taken;
        if (!left || !right)
            return left.has_value() && !right.has_value();
        return wallClock(*left) < wallClock(*right);
    });
    return order;
}

} // namespace generator
