/*
 * Weighs how much picture a HEIF file will make a decoder produce, by reading its boxes itself
 * before libheif parses anything. heifCost walks the top-level boxes to the meta box, reads at
 * most 64 MiB of it, and turns pitm, iinf, iloc, iref and iprp into one Item per id. For each hvc1
 * item it takes the largest of the sizes declared by ispe, by the hvcC parameter sets and by
 * parameter sets found in the coded data, then multiplies it by the number of images that use it
 * as a tile. Malformed bytes end a walk early rather than failing: Cursor and BitReader yield
 * zeros and mark themselves bad, and the result keeps whatever was read so far.
 */
#include "photo/heif_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace photo {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes of the source at a position, short at its end.
class SourceBytes {
public:
    explicit SourceBytes(const Source& source) : source_(source)
    {
        if (source.fd < 0) {
            size_ = static_cast<std::int64_t>(source.size);
            return;
        }
        struct stat status {};
        // When fstat fails the size is 0, so every read then comes back empty.
        size_ = ::fstat(source.fd, &status) == 0 ? status.st_size : 0;
    }

    std::int64_t size() const { return size_; }

    // Clamps to the end and may return fewer bytes than asked, for example 10 bytes for read(90,
    // 16) on a 100-byte source; callers check the size.
    Bytes read(std::int64_t at, std::int64_t count) const
    {
        if (at < 0 || count <= 0 || at >= size_)
            return {};
        count = std::min(count, size_ - at);
        Bytes out(static_cast<std::size_t>(count));
        if (source_.fd < 0) {
            std::memcpy(out.data(), source_.data + at, out.size());
            return out;
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(source_.fd, out.data() + done, out.size() - done, static_cast<off_t>(at) + done);
            if (n < 0 && errno == EINTR)
                continue;
            // A failed or end-of-file pread ends the loop, and the output is cut down to what was
            // actually read.
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        out.resize(done);
        return out;
    }

private:
    // A reference: a SourceBytes must not outlive its Source.
    const Source& source_;
    std::int64_t size_ = 0;
};

// A big-endian reader over a box's payload; reading past its end yields zeros and sets `bad`.
struct Cursor {
    const std::uint8_t* at = nullptr;
    const std::uint8_t* end = nullptr;
    bool bad = false;

    // Reads a big-endian number of bytes; take(0) returns 0 without moving, which zero-width iloc
    // fields rely on, and once bad is set it stays set.
    std::uint64_t take(int bytes)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            if (at >= end) {
                bad = true;
                return 0;
            }
            value = value << 8 | *at++;
        }
        return value;
    }
    std::int64_t left() const { return end - at; }
};

struct Box {
    std::string type;
    Cursor payload;
};

// The boxes one after another within a cursor's bytes.
std::vector<Box> childBoxes(Cursor c)
{
    // Boxes need 8 bytes of header, and at most 100000 are taken. A size of 1 means a 64-bit size
    // follows, and 0 means the box runs to the end. A size smaller than its own header, such as 4,
    // or reaching past the end, ends the list. For size 16 with type ispe, the payload is the 8
    // bytes after the header.
    std::vector<Box> boxes;
    while (c.left() >= 8 && boxes.size() < 100000) {
        const std::uint8_t* start = c.at;
        std::uint64_t size = c.take(4);
        // Reading the type without take is fine here, because the loop condition left at least 8
        // bytes.
        std::string type(reinterpret_cast<const char*>(c.at), 4);
        c.at += 4;
        if (size == 1)
            size = c.take(8);
        else if (size == 0)
            size = static_cast<std::uint64_t>(c.end - start);
        const std::uint64_t header = static_cast<std::uint64_t>(c.at - start);
        if (c.bad || size < header || size > static_cast<std::uint64_t>(c.end - start))
            break;
        boxes.push_back({type, Cursor{c.at, start + size}});
        c.at = start + size;
    }
    return boxes;
}

// What the boxes say of one item.
struct Item {
    std::string type;
    std::int64_t declaredPixels = 0;
    std::int64_t declaredWidth = 0; // of its first ispe
    std::int64_t declaredHeight = 0;
    int quarterTurns = 0;
    std::int64_t parameterPixels = 0; // the largest picture its HEVC sequence parameters claim
    std::vector<std::pair<std::int64_t, std::int64_t>> extents; // offset, length in the file
    // Counted once per dimg reference, so a tile referenced by two grids counts twice.
    std::int64_t uses = 0;                                      // images it is a tile of
};

// Bits of an HEVC parameter set, emulation prevention bytes taken out.
class BitReader {
public:
    // Drops emulation prevention bytes: a 03 byte that follows two zero bytes is skipped, so 00 00
    // 03 01 reads as 00 00 01.
    BitReader(const std::uint8_t* data, std::size_t size)
    {
        int zeros = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            bytes_.push_back(data[i]);
        }
    }
    std::uint32_t bits(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (bit_ >= bytes_.size() * 8) {
                bad_ = true;
                return 0;
            }
            value = value << 1 | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1);
            ++bit_;
        }
        return value;
    }
    // Unsigned Exp-Golomb: leading zeros are counted up to the first 1, then that many bits
    // follow. For bits 00111, zeros is 2, the following bits are 11 = 3, and the value is 4 - 1 +
    // 3 = 6; more than 31 zeros counts as bad.
    std::uint64_t golomb()
    {
        int zeros = 0;
        while (!bad_ && bits(1) == 0)
            if (++zeros > 31) {
                bad_ = true;
                return 0;
            }
        return (std::uint64_t(1) << zeros) - 1 + bits(zeros);
    }
    bool bad() const { return bad_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bit_ = 0;
    bool bad_ = false;
};

// The picture size a sequence parameter set NAL unit (its two-byte header included) claims;
// 0 when it cannot be read.
std::int64_t spsPixels(const std::uint8_t* nal, std::size_t size)
{
    // Skips the two-byte NAL header and reads at most 512 bytes of the parameter set.
    if (size < 3)
        return 0;
    BitReader r(nal + 2, std::min<std::size_t>(size - 2, 512));
    r.bits(4);
    // Three bits of sub-layer count; each sub-layer then has a profile flag and a level flag.
    const int subLayers = static_cast<int>(r.bits(3));
    r.bits(1);
    r.bits(88); // general profile
    r.bits(8);  // general level
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profile[i] = r.bits(1) != 0;
        level[i] = r.bits(1) != 0;
    }
    // When there are sub-layers, the flag pairs are padded out to eight with 2 bits each.
    if (subLayers > 0)
        for (int i = subLayers; i < 8; ++i)
            r.bits(2);
    for (int i = 0; i < subLayers; ++i) {
        if (profile[i])
            r.bits(88);
        if (level[i])
            r.bits(8);
    }
    r.golomb(); // its id
    // A chroma format of 3 carries one more flag before the width.
    if (r.golomb() == 3)
        r.bits(1);
    const std::uint64_t width = r.golomb();
    const std::uint64_t height = r.golomb();
    // A side over 2^20 returns the int32 maximum, a size large enough to weigh as very costly;
    // unreadable bits return 0, which weighs nothing.
    if (r.bad() || width > (1u << 20) || height > (1u << 20))
        return r.bad() ? 0 : std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(width * height);
}

constexpr int kSequenceParameters = 33;

// The largest picture the sequence parameter sets of an hvcC box claim.
std::int64_t hvcCPixels(Cursor c)
{
    // Skips the 22 fixed bytes of the configuration ahead of the array count.
    c.take(22);
    const int arrays = static_cast<int>(c.take(1));
    std::int64_t largest = 0;
    for (int a = 0; a < arrays && !c.bad; ++a) {
        // The NAL type is the low 6 bits of each array's first byte.
        const int type = static_cast<int>(c.take(1) & 0x3F);
        const int count = static_cast<int>(c.take(2));
        for (int n = 0; n < count && !c.bad; ++n) {
            const std::int64_t length = static_cast<std::int64_t>(c.take(2));
            // A unit longer than the bytes left ends the scan, keeping what was found so far.
            if (length > c.left())
                return largest;
            if (type == kSequenceParameters)
                largest = std::max(largest, spsPixels(c.at, static_cast<std::size_t>(length)));
            c.at += length;
        }
    }
    return largest;
}

void readItemTypes(Cursor c, std::map<std::uint32_t, Item>& items)
{
    // A version 0 iinf counts entries in 2 bytes, later versions in 4.
    const int version = static_cast<int>(c.take(1));
    c.take(3);
    c.take(version == 0 ? 2 : 4);
    for (const Box& infe : childBoxes(c)) {
        if (infe.type != "infe")
            continue;
        Cursor e = infe.payload;
        const int v = static_cast<int>(e.take(1));
        e.take(3);
        // Only infe version 2 and later carry an item type, with a 2-byte id in version 2 and a
        // 4-byte id after that.
        if (v < 2)
            continue;
        const auto id = static_cast<std::uint32_t>(e.take(v == 2 ? 2 : 4));
        // Skips the protection index to reach the four-character type.
        e.take(2);
        if (e.left() >= 4 && !e.bad)
            items[id].type.assign(reinterpret_cast<const char*>(e.at), 4);
    }
}

void readLocations(Cursor c, std::map<std::uint32_t, Item>& items)
{
    const int version = static_cast<int>(c.take(1));
    c.take(3);
    const int sizes = static_cast<int>(c.take(1));
    const int more = static_cast<int>(c.take(1));
    // Field widths come as nibbles: offset and length from one byte, base and, from version 1,
    // index from the next.
    const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
    const int indexSize = version >= 1 ? (more & 15) : 0;
    const std::uint64_t count = c.take(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < count && !c.bad; ++i) {
        const auto id = static_cast<std::uint32_t>(c.take(version < 2 ? 2 : 4));
        const int method = version >= 1 ? static_cast<int>(c.take(2) & 15) : 0;
        c.take(2);
        const std::uint64_t base = c.take(baseSize);
        const std::uint64_t extents = c.take(2);
        for (std::uint64_t e = 0; e < extents && !c.bad; ++e) {
            c.take(indexSize);
            const std::uint64_t offset = c.take(offsetSize);
            const std::uint64_t length = c.take(lengthSize);
            // Only construction method 0, offsets into the file, is kept; the 2^62 bounds keep the
            // later cast and additions inside int64.
            if (method == 0 && !c.bad && base + offset < (std::uint64_t(1) << 62) && length < (std::uint64_t(1) << 62))
                items[id].extents.emplace_back(static_cast<std::int64_t>(base + offset),
                                               static_cast<std::int64_t>(length));
        }
    }
}

// Counts, for every item, the images that name it as a tile through dimg references.
void readTiles(Cursor c, std::map<std::uint32_t, Item>& items)
{
    const int version = static_cast<int>(c.take(1));
    c.take(3);
    const int idBytes = version == 0 ? 2 : 4;
    for (const Box& reference : childBoxes(c)) {
        if (reference.type != "dimg")
            continue;
        Cursor r = reference.payload;
        // Skips the id of the referring item; only the targets matter here.
        r.take(idBytes);
        const std::uint64_t count = r.take(2);
        for (std::uint64_t i = 0; i < count && !r.bad; ++i) {
            const auto to = static_cast<std::uint32_t>(r.take(idBytes));
            if (!r.bad)
                ++items[to].uses;
        }
    }
}

// ipco's properties, then ipma's associations: each item's declared size and HEVC parameters.
void readProperties(Cursor c, std::map<std::uint32_t, Item>& items)
{
    // ipco fills properties as it is met, so ipma associations resolve only against an ipco that
    // came before them.
    std::vector<Box> properties;
    for (const Box& box : childBoxes(c)) {
        if (box.type == "ipco") {
            properties = childBoxes(box.payload);
            continue;
        }
        if (box.type != "ipma")
            continue;
        Cursor m = box.payload;
        const int version = static_cast<int>(m.take(1));
        // Flag bit 1 widens property indices to 15 bits; otherwise 7 bits are used, and the top
        // bit, masked off, is the essential flag.
        const bool wide = (m.take(3) & 1) != 0;
        const std::uint64_t entries = m.take(4);
        for (std::uint64_t i = 0; i < entries && !m.bad; ++i) {
            Item& item = items[static_cast<std::uint32_t>(m.take(version < 1 ? 2 : 4))];
            const int associations = static_cast<int>(m.take(1));
            for (int a = 0; a < associations && !m.bad; ++a) {
                const std::uint64_t index = m.take(wide ? 2 : 1) & (wide ? 0x7FFF : 0x7F);
                // Indices are 1-based, and 0 means no property.
                if (index == 0 || index > properties.size())
                    continue;
                const Box& property = properties[index - 1];
                Cursor p = property.payload;
                if (property.type == "ispe") {
                    p.take(4);
                    const auto width = static_cast<std::int64_t>(p.take(4));
                    const auto height = static_cast<std::int64_t>(p.take(4));
                    // declaredPixels keeps the largest ispe, while the stored sides are the first
                    // ispe's.
                    item.declaredPixels = std::max(item.declaredPixels, width * height);
                    if (item.declaredWidth == 0)
                        item.declaredWidth = width, item.declaredHeight = height;
                } else if (property.type == "irot") {
                    // Only the low two bits of irot count: 0 to 3 quarter turns.
                    item.quarterTurns = static_cast<int>(p.take(1) & 3);
                } else if (property.type == "hvcC") {
                    item.parameterPixels = std::max(item.parameterPixels, hvcCPixels(p));
                }
            }
        }
    }
}

// Sequence parameter sets may come again in the coded data, each NAL unit after its four-byte
// length; the data's NAL headers are read, never the slices.
std::int64_t dataParameterPixels(const SourceBytes& bytes, const Item& item)
{
    std::int64_t largest = 0;
    int units = 0;
    for (const auto& [offset, length] : item.extents) {
        // An extent of length 0 runs to the file's end.
        const std::int64_t end = length == 0 ? bytes.size() : std::min(bytes.size(), offset + length);
        // Units are walked as a 4-byte big-endian length, then a 2-byte NAL header; the count runs
        // across all extents.
        for (std::int64_t at = offset; at + 6 <= end; ++units) {
            // A picture comes in a few units; thousands hide what they carry, and cost as much.
            if (units == 4096)
                return std::numeric_limits<std::int32_t>::max();
            const Bytes head = bytes.read(at, 6);
            if (head.size() < 6)
                break;
            const std::int64_t size = std::int64_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
            // The NAL type is bits 1 to 6 of the first header byte: 0x42 gives (0x42 >> 1) & 0x3F
            // = 33, a sequence parameter set.
            if (((head[4] >> 1) & 0x3F) == kSequenceParameters) {
                const Bytes nal = bytes.read(at + 4, std::min<std::int64_t>(size, 512));
                largest = std::max(largest, spsPixels(nal.data(), nal.size()));
            }
            // Moves past the length field and the unit; a length of 0 still moves on by 4 bytes.
            at += 4 + size;
        }
    }
    return largest;
}

// Adds two counts, clamping at the int64 maximum; b is never negative where it is used.
std::int64_t saturatedAdd(std::int64_t a, std::int64_t b)
{
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

} // namespace

HeifCost heifCost(const Source& source)
{
    const SourceBytes bytes(source);
    HeifCost cost;
    // The top-level boxes, up to the meta box (a file puts it near its start).
    std::int64_t at = 0;
    Bytes meta;
    // At most 64 top-level boxes are looked at, and the walk stops at the first meta box.
    for (int box = 0; box < 64 && meta.empty(); ++box) {
        const Bytes head = bytes.read(at, 16);
        if (head.size() < 8)
            return cost;
        Cursor c{head.data(), head.data() + head.size()};
        std::uint64_t size = c.take(4);
        const std::string type(reinterpret_cast<const char*>(head.data() + 4), 4);
        c.take(4);
        if (size == 1)
            size = c.take(8);
        if (size == 0)
            size = static_cast<std::uint64_t>(bytes.size() - at);
        // A box smaller than its 8-byte header, or reaching past the file, ends the walk with
        // nothing counted.
        if (c.bad || size < 8 || size > static_cast<std::uint64_t>(bytes.size() - at))
            return cost;
        if (type == "meta")
            meta = bytes.read(at, std::min<std::int64_t>(static_cast<std::int64_t>(size), std::int64_t(64) << 20));
        at += static_cast<std::int64_t>(size);
    }
    if (meta.size() < 12)
        return cost;
    std::map<std::uint32_t, Item> items;
    Cursor inside{meta.data(), meta.data() + meta.size()};
    const std::vector<Box> top = childBoxes(inside);
    if (top.empty())
        return cost;
    // The first child is the meta box itself; its version and flags are skipped before its
    // children are read.
    Cursor payload = top.front().payload;
    payload.take(4);
    std::uint32_t primary = 0;
    for (const Box& box : childBoxes(payload)) {
        if (box.type == "pitm") {
            Cursor p = box.payload;
            const int version = static_cast<int>(p.take(1));
            p.take(3);
            primary = static_cast<std::uint32_t>(p.take(version == 0 ? 2 : 4));
        } else if (box.type == "iinf")
            readItemTypes(box.payload, items);
        else if (box.type == "iloc")
            readLocations(box.payload, items);
        else if (box.type == "iref")
            readTiles(box.payload, items);
        else if (box.type == "iprp")
            readProperties(box.payload, items);
    }
    if (const auto found = items.find(primary); found != items.end() && found->second.declaredWidth > 0
        && found->second.declaredWidth <= std::numeric_limits<std::int32_t>::max()
        && found->second.declaredHeight <= std::numeric_limits<std::int32_t>::max()) {
        // An odd number of quarter turns swaps the sides: an ispe of 4032 × 3024 with irot 1 gives
        // 3024 × 4032.
        const bool turned = found->second.quarterTurns % 2 == 1;
        cost.width = static_cast<int>(turned ? found->second.declaredHeight : found->second.declaredWidth);
        cost.height = static_cast<int>(turned ? found->second.declaredWidth : found->second.declaredHeight);
    }
    for (auto& [id, item] : items) {
        // Only hvc1 items are coded pictures; grids, Exif and other items add nothing here.
        if (item.type != "hvc1")
            continue;
        const std::int64_t picture =
            std::max({item.declaredPixels, item.parameterPixels, dataParameterPixels(bytes, item)});
        // A tile used by three images counts three times; an item used by none counts once.
        const std::int64_t times = std::max<std::int64_t>(item.uses, 1);
        cost.largestPicture = std::max(cost.largestPicture, picture);
        // Both the product and the running sum stop at the int64 maximum rather than wrapping: for
        // example, 48 tiles of 512 × 512 each add 262,144, giving 12,582,912.
        cost.decodedPixels = picture > std::numeric_limits<std::int64_t>::max() / times
            ? std::numeric_limits<std::int64_t>::max()
            : saturatedAdd(cost.decodedPixels, picture * times);
    }
    return cost;
}

} // namespace photo
