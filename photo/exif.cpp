/*
 * Reads Exif's TIFF structure in either byte order. trimmedExif picks the listed tags from IFD0
 * and from the Exif IFD its pointer leads to, then rebuilds a little-endian TIFF with writeIfd,
 * filling IFD0's pointer once the Exif IFD's offset is known. tiffOrientation reads only the first
 * IFD's orientation entry, falling back to 1.
 */
#include "photo/exif.h"

#include <algorithm>
#include <cstring>

namespace photo {

namespace {

// Reads an unsigned value of 1 to 4 bytes: little-endian {0x2A, 0x00} and big-endian {0x00, 0x2A}
// both give 42. Callers check the bounds.
std::uint32_t readTiff(const std::uint8_t* p, bool bigEndian, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return value;
}

// A TIFF block in its own byte order, every read within bounds.
struct Tiff {
    const std::uint8_t* bytes;
    std::size_t length;
    bool bigEndian;

    std::uint32_t get(std::size_t at, int count) const { return readTiff(bytes + at, bigEndian, count); }
};

struct Kept {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> value; // little-endian
};

struct Wanted {
    std::uint16_t tag;
    std::uint16_t type;     // 2 ASCII, 3 SHORT, 5 RATIONAL
    std::uint32_t maxCount; // ASCII: longest text kept
};

// Only these tags are copied, each with one accepted type and a largest count; another type or
// count leaves the entry out.
constexpr Wanted kIfd0[] = {{0x010F, 2, 64}, {0x0110, 2, 64}};
constexpr Wanted kExifIfd[] = {{0x829A, 5, 1},  {0x829D, 5, 1}, {0x8827, 3, 1},
                               {0x9003, 2, 20}, {0x9011, 2, 7}, {0x920A, 5, 1}};

int unitSize(std::uint16_t type)
{
    return type == 5 ? 8 : type == 3 ? 2 : 1;
}

// The wanted entries of the IFD at `at`, values turned little-endian; and where the Exif
// IFD pointer leads, when asked.
template <std::size_t N>
std::vector<Kept> keptEntries(const Tiff& tiff, std::uint32_t at, const Wanted (&wanted)[N], std::uint32_t* exifIfd)
{
    std::vector<Kept> kept;
    // An offset inside the 8-byte header, or with no room for the entry count, gives no entries.
    if (at < 8 || at > tiff.length || tiff.length - at < 2)
        return kept;
    const std::uint32_t entries = tiff.get(at, 2);
    // The walk stops at the declared count or at the first entry that would run past the block.
    for (std::size_t i = 0, e = std::size_t(at) + 2; i < entries && e + 12 <= tiff.length; ++i, e += 12) {
        const auto tag = static_cast<std::uint16_t>(tiff.get(e, 2));
        const auto type = static_cast<std::uint16_t>(tiff.get(e + 2, 2));
        const std::uint32_t count = tiff.get(e + 4, 4);
        // The pointer is noted before the wanted-tag filter, since it is not itself kept.
        if (exifIfd && tag == 0x8769 && type == 4 && count == 1)
            *exifIfd = tiff.get(e + 8, 4);
        const Wanted* want =
            std::find_if(std::begin(wanted), std::end(wanted), [&](const Wanted& w) { return w.tag == tag; });
        if (want == std::end(wanted) || type != want->type || count < 1 || count > want->maxCount)
            continue;
        // When a tag repeats, the first valid occurrence is kept.
        if (std::any_of(kept.begin(), kept.end(), [&](const Kept& k) { return k.tag == tag; }))
            continue;
        const std::size_t bytes = std::size_t(count) * std::size_t(unitSize(type));
        // Values of up to 4 bytes sit in the entry itself; longer ones lie at an offset from the
        // TIFF start, bounds-checked below before any read.
        const std::size_t from = bytes <= 4 ? e + 8 : tiff.get(e + 8, 4);
        if (from > tiff.length || tiff.length - from < bytes)
            continue;
        Kept k{tag, type, count, {}};
        // Each unit is read in the source order and stored low byte first; a RATIONAL's numerator
        // and denominator are converted separately, as two 4-byte reads.
        const int unit = type == 5 ? 4 : unitSize(type); // a rational is two LONGs
        for (std::size_t b = 0; b < bytes; b += std::size_t(unit)) {
            const std::uint32_t v = tiff.get(from + b, unit);
            for (int j = 0; j < unit; ++j)
                k.value.push_back(static_cast<std::uint8_t>(v >> (8 * j)));
        }
        kept.push_back(std::move(k));
    }
    // TIFF wants entries in ascending tag order; writeIfd relies on it to place the Exif pointer.
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.tag < b.tag; });
    return kept;
}

void put(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Writes an IFD at the end of out (its values after it), linked to the Exif IFD when
// pointer is not 0; returns where the pointer's value stands, to be filled in later.
std::size_t writeIfd(std::vector<std::uint8_t>& out, const std::vector<Kept>& entries, bool withPointer)
{
    const std::size_t start = out.size();
    const std::size_t count = entries.size() + (withPointer ? 1 : 0);
    // Reserves the count, the 12-byte entries and a zero next-IFD offset first, so each long value
    // appended below lands after the table.
    out.resize(start + 2 + 12 * count + 4, 0);
    put(out, start, static_cast<std::uint32_t>(count), 2);
    std::size_t e = start + 2;
    std::size_t pointerAt = 0;
    for (const Kept& k : entries) {
        // The pointer entry goes before the first kept tag above its number, keeping the order;
        // with none above, it goes last.
        if (withPointer && k.tag > 0x8769 && !pointerAt) {
            put(out, e, 0x8769, 2), put(out, e + 2, 4, 2), put(out, e + 4, 1, 4);
            pointerAt = e + 8;
            e += 12;
        }
        put(out, e, k.tag, 2), put(out, e + 2, k.type, 2), put(out, e + 4, k.count, 4);
        if (k.value.size() <= 4) {
            std::copy(k.value.begin(), k.value.end(), out.begin() + static_cast<std::ptrdiff_t>(e + 8));
        } else {
            // TIFF offsets count from the byte-order mark, so the signature's length is taken off.
            const std::size_t tiffAt = out.size() - kExifSignature.size();
            put(out, e + 8, static_cast<std::uint32_t>(tiffAt), 4);
            out.insert(out.end(), k.value.begin(), k.value.end());
            // Keeps each following value at an even position in out.
            if (out.size() % 2)
                out.push_back(0);
        }
        e += 12;
    }
    if (withPointer && !pointerAt) {
        put(out, e, 0x8769, 2), put(out, e + 2, 4, 2), put(out, e + 4, 1, 4);
        pointerAt = e + 8;
    }
    return pointerAt;
}

} // namespace

std::vector<std::uint8_t> trimmedExif(const std::uint8_t* payload, std::size_t size)
{
    const std::size_t sig = kExifSignature.size();
    if (size < sig + 8 || std::memcmp(payload, kExifSignature.data(), sig) != 0)
        return {};
    const std::uint8_t* t = payload + sig;
    if (!((t[0] == 'I' && t[1] == 'I') || (t[0] == 'M' && t[1] == 'M')))
        return {};
    const Tiff tiff{t, size - sig, t[0] == 'M'};
    if (tiff.get(2, 2) != 42)
        return {};
    std::uint32_t exifAt = 0;
    const std::vector<Kept> ifd0 = keptEntries(tiff, tiff.get(4, 4), kIfd0, &exifAt);
    // Without a pointer exifAt stays 0, and no Exif IFD is read.
    const std::vector<Kept> exif = exifAt ? keptEntries(tiff, exifAt, kExifIfd, nullptr) : std::vector<Kept>{};
    if (ifd0.empty() && exif.empty())
        return {};
    std::vector<std::uint8_t> out(kExifSignature.begin(), kExifSignature.end());
    const std::uint8_t header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    out.insert(out.end(), header, header + 8);
    const std::size_t pointerAt = writeIfd(out, ifd0, !exif.empty());
    if (!exif.empty()) {
        // The Exif IFD follows IFD0's long values; its offset from the TIFF start fills the slot
        // writeIfd left.
        put(out, pointerAt, static_cast<std::uint32_t>(out.size() - sig), 4);
        writeIfd(out, exif, false);
    }
    return out;
}

int exifOrientation(const std::uint8_t* payload, std::size_t size)
{
    if (size < kExifSignature.size() || std::memcmp(payload, kExifSignature.data(), kExifSignature.size()) != 0)
        return 1;
    return tiffOrientation(payload + kExifSignature.size(), size - kExifSignature.size());
}

int tiffOrientation(const std::uint8_t* tiff, std::size_t length)
{
    if (length < 8)
        return 1;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return 1;
    if (readTiff(tiff + 2, bigEndian, 2) != 42)
        return 1;
    const std::uint32_t ifd = readTiff(tiff + 4, bigEndian, 4);
    if (ifd > length || length - ifd < 2)
        return 1;
    const std::uint32_t entries = readTiff(tiff + ifd, bigEndian, 2);
    // Only the first IFD is searched and the first orientation entry decides; an entry running
    // past the block ends the search with 1.
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        if (at + 12 > length)
            return 1;
        const std::uint8_t* entry = tiff + at;
        if (readTiff(entry, bigEndian, 2) != 0x0112)
            continue;
        const std::uint32_t type = readTiff(entry + 2, bigEndian, 2);
        const std::uint32_t count = readTiff(entry + 4, bigEndian, 4);
        std::uint32_t value;
        if (type == 3 && count >= 1) // SHORT, held in the first two bytes of the value field
            value = readTiff(entry + 8, bigEndian, 2);
        else if (type == 4 && count >= 1) // LONG, from writers that chose it
            value = readTiff(entry + 8, bigEndian, 4);
        else
            return 1;
        // A value outside 1 to 8, e.g. 0 or 9, counts as absent.
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

} // namespace photo
