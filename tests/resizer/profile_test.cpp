// The colour profile travels into every copy, unchanged and alone among the photo's
// metadata; copies of untagged photos are what they always were.
#include "jpeg_segments.h"
#include "resizer/resize_job.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using fixtures::fnv1a;
using fixtures::ProcessResult;
using fixtures::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(std::uint8_t(v >> shift));
}

void putTag(Bytes& b, const char* signature)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(signature[i]));
}

std::uint32_t s15Fixed16(double v)
{
    return std::uint32_t(std::int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5)));
}

Bytes xyz(double x, double y, double z)
{
    Bytes b;
    putTag(b, "XYZ ");
    put32(b, 0);
    put32(b, s15Fixed16(x));
    put32(b, s15Fixed16(y));
    put32(b, s15Fixed16(z));
    return b;
}

// A complete ICC v2 display profile with wide-gamut primaries (those of Display P3,
// adapted to D50) and a 2.2 gamma: what a phone or a camera set to a wide space tags.
Bytes wideGamutProfile()
{
    std::vector<std::pair<const char*, Bytes>> tags;
    Bytes desc;
    putTag(desc, "desc");
    put32(desc, 0);
    const std::string name = "Large gamut test";
    put32(desc, std::uint32_t(name.size() + 1));
    desc.insert(desc.end(), name.begin(), name.end());
    desc.push_back(0);
    desc.insert(desc.end(), 4 + 4 + 2 + 1 + 67, 0); // no Unicode nor ScriptCode text
    tags.emplace_back("desc", desc);
    Bytes cprt;
    putTag(cprt, "text");
    put32(cprt, 0);
    const std::string notice = "No copyright";
    cprt.insert(cprt.end(), notice.begin(), notice.end());
    cprt.push_back(0);
    tags.emplace_back("cprt", cprt);
    tags.emplace_back("wtpt", xyz(0.9642, 1.0, 0.8249));
    tags.emplace_back("rXYZ", xyz(0.5151, 0.2412, -0.0011));
    tags.emplace_back("gXYZ", xyz(0.2920, 0.6922, 0.0419));
    tags.emplace_back("bXYZ", xyz(0.1571, 0.0666, 0.7841));
    Bytes curve;
    putTag(curve, "curv");
    put32(curve, 0);
    put32(curve, 1);
    curve.push_back(0x02); // gamma 2.2 as u8Fixed8
    curve.push_back(0x33);
    for (const char* trc : {"rTRC", "gTRC", "bTRC"})
        tags.emplace_back(trc, curve);

    const std::size_t tableEnd = 128 + 4 + 12 * tags.size();
    Bytes table, data;
    put32(table, std::uint32_t(tags.size()));
    for (auto& [signature, bytes] : tags) {
        while (data.size() % 4)
            data.push_back(0);
        putTag(table, signature);
        put32(table, std::uint32_t(tableEnd + data.size()));
        put32(table, std::uint32_t(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    while (data.size() % 4)
        data.push_back(0);
    Bytes profile;
    put32(profile, std::uint32_t(tableEnd + data.size()));
    put32(profile, 0);          // preferred CMM
    put32(profile, 0x02400000); // version 2.4
    putTag(profile, "mntr");
    putTag(profile, "RGB ");
    putTag(profile, "XYZ ");
    for (unsigned v : {2024u, 1u, 1u, 0u, 0u, 0u}) {
        profile.push_back(std::uint8_t(v >> 8));
        profile.push_back(std::uint8_t(v));
    }
    putTag(profile, "acsp");
    profile.insert(profile.end(), 64 - profile.size() + 4, 0); // platform to rendering intent
    profile.resize(64);
    put32(profile, 0); // perceptual
    put32(profile, s15Fixed16(0.9642));
    put32(profile, s15Fixed16(1.0));
    put32(profile, s15Fixed16(0.8249));
    profile.resize(128, 0);
    profile.insert(profile.end(), table.begin(), table.end());
    profile.insert(profile.end(), data.begin(), data.end());
    return profile;
}

// One APP2 "ICC_PROFILE" segment: its marker, length and payload.
Bytes iccSegment(int sequence, int count, const std::uint8_t* data, std::size_t size)
{
    Bytes s = {0xFF, 0xE2, 0, 0, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    s.push_back(std::uint8_t(sequence));
    s.push_back(std::uint8_t(count));
    s.insert(s.end(), data, data + size);
    s[2] = std::uint8_t((s.size() - 2) >> 8);
    s[3] = std::uint8_t(s.size() - 2);
    return s;
}

// The profile cut into chunks of at most chunkSize bytes, numbered as a writer does.
std::vector<Bytes> iccSegments(const Bytes& profile, std::size_t chunkSize)
{
    std::vector<Bytes> segments;
    const int count = int((profile.size() + chunkSize - 1) / chunkSize);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = std::size_t(i) * chunkSize;
        segments.push_back(iccSegment(i + 1, count, profile.data() + at, std::min(chunkSize, profile.size() - at)));
    }
    return segments;
}

Bytes segment(std::uint8_t marker, const std::string& payload)
{
    Bytes s = {0xFF, marker, std::uint8_t((payload.size() + 2) >> 8), std::uint8_t(payload.size() + 2)};
    for (const char c : payload)
        s.push_back(std::uint8_t(c));
    return s;
}

// The JPEG with these segments after its JFIF header, in this order.
Bytes withSegments(const Bytes& jpeg, const std::vector<Bytes>& segments)
{
    const auto parts = fixtures::jpegSegments(jpeg);
    Bytes out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out.insert(out.end(), parts[i].bytes.begin(), parts[i].bytes.end());
        if (i == 1) // after SOI and APP0
            for (const Bytes& s : segments)
                out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// What a viewer could read besides the pixels: every APPn and COM segment, whole.
std::vector<Bytes> metadataSegments(const Bytes& jpeg)
{
    std::vector<Bytes> found;
    for (const auto& s : fixtures::jpegSegments(jpeg))
        if ((s.marker >= 0xE0 && s.marker <= 0xEF) || s.marker == 0xFE)
            found.push_back(s.bytes);
    return found;
}

// The copy without its APP2 segments.
Bytes withoutApp2(const Bytes& jpeg)
{
    Bytes out;
    for (const auto& s : fixtures::jpegSegments(jpeg))
        if (s.marker != 0xE2)
            out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    return out;
}

// The JFIF segment every copy starts with.
Bytes jfifOf(const Bytes& jpeg)
{
    return fixtures::jpegSegments(jpeg).at(1).bytes;
}

ProcessResult brunsk(const std::vector<std::string>& args)
{
    return fixtures::runProgram(fixtures::builtProgram("brunsk"), args);
}

// Resizes one photo to 160 and 64 in one job; returns both copies.
std::pair<Bytes, Bytes> copiesOf(const TempDir& dir, const Bytes& photo)
{
    fixtures::writeFile(dir.file("in.jpg"), photo);
    const ProcessResult r = brunsk({"160", dir.file("in.jpg"), dir.file("a.jpg"), "64", dir.file("b.jpg")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return {fixtures::readFile(dir.file("a.jpg")), fixtures::readFile(dir.file("b.jpg"))};
}

const Bytes kExif = fixtures::exifSegment({{0x0112, 3, 1, 1}, {0x010F, 2, 4, 0x4D414B00}}, false);
const Bytes kXmp = segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta>GPS</x:xmpmeta>");
const Bytes kIptc = segment(0xED, "Photoshop 3.0\0008BIM caption");
const Bytes kComment = segment(0xFE, "serial 12345");
const Bytes kOtherApp2 = segment(0xE2, std::string("MPF\0II*\0", 8));

} // namespace

TEST(ColourProfile, CopiesCarryItUnchangedAndNothingElse)
{
    TempDir dir;
    const Bytes profile = wideGamutProfile();
    ASSERT_EQ(profile.size() % 4, 0u);
    struct Case {
        const char* name;
        fixtures::JpegRecipe recipe;
        std::size_t chunkSize;
        // clang-format off
    } cases[] = {
        {"baseline, one chunk", {.width = 300, .height = 200}, 65519},
        {"progressive, three chunks", {.width = 200, .height = 300, .progressive = true}, 200},
        {"grey, one chunk", {.width = 257, .height = 131, .grey = true}, 65519},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes plain = fixtures::makeJpeg(c.recipe);
        const std::vector<Bytes> chunks = iccSegments(profile, c.chunkSize);
        std::vector<Bytes> metadata = {kExif, kXmp, kOtherApp2};
        metadata.insert(metadata.end(), chunks.begin(), chunks.end());
        metadata.push_back(kIptc);
        metadata.push_back(kComment);
        const auto [tagged160, tagged64] = copiesOf(dir, withSegments(plain, metadata));
        const auto [plain160, plain64] = copiesOf(dir, plain);
        for (const auto& [tagged, untagged] : {std::pair{tagged160, plain160}, std::pair{tagged64, plain64}}) {
            // The JFIF header, then the profile's segments as they were; no Exif, XMP,
            // IPTC, comment or other APP2.
            std::vector<Bytes> expected = {jfifOf(untagged)};
            expected.insert(expected.end(), chunks.begin(), chunks.end());
            EXPECT_EQ(metadataSegments(tagged), expected);
            EXPECT_EQ(fixtures::jpegSegments(tagged).at(2).marker, 0xE2); // right after JFIF
            // The rest is the untagged photo's copy, byte for byte.
            EXPECT_TRUE(withoutApp2(tagged) == untagged);
        }
    }
}

TEST(ColourProfile, ChunksGoOutInSequenceOrderAndBrokenSetsAreDropped)
{
    TempDir dir;
    const Bytes plain = fixtures::makeJpeg({.width = 120, .height = 90});
    const auto [plainCopy, plainSmall] = copiesOf(dir, plain);
    const Bytes profile = wideGamutProfile();
    const std::vector<Bytes> three = iccSegments(profile, 200);
    ASSERT_EQ(three.size(), 3u);
    const std::uint8_t* p = profile.data();

    // Shuffled in the file: numbered right, so kept, in their numbers' order.
    const auto [shuffled, shuffledSmall] = copiesOf(dir, withSegments(plain, {three[2], three[0], three[1]}));
    std::vector<Bytes> expected = {jfifOf(plainCopy)};
    expected.insert(expected.end(), three.begin(), three.end());
    EXPECT_EQ(metadataSegments(shuffled), expected);

    const Bytes tooShort = {0xFF, 0xE2, 0x00, 0x0F, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1};
    std::vector<Bytes> oversized; // 65 chunks of 64 KiB: beyond what a copy carries
    const Bytes big(65519 - 14, 0x55);
    for (int i = 1; i <= 65; ++i)
        oversized.push_back(iccSegment(i, 65, big.data(), big.size()));
    struct Case {
        const char* name;
        std::vector<Bytes> segments;
        // clang-format off
    } broken[] = {
        {"one of three missing", {three[0], three[2]}},
        {"one repeated", {three[0], three[1], three[1], three[2]}},
        {"counts disagree", {three[0], three[1], iccSegment(3, 4, p + 400, profile.size() - 400)}},
        {"numbered from 0", {iccSegment(0, 3, p, 200), three[1], three[2]}},
        {"numbered past the count", {three[0], three[1], iccSegment(4, 3, p + 400, profile.size() - 400)}},
        {"a count of 0", {iccSegment(1, 0, p, profile.size())}},
        {"no sequence bytes", {tooShort}},
        {"over 4 MiB", oversized},
    };
    // clang-format on
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        const auto [copy, small] = copiesOf(dir, withSegments(plain, c.segments));
        EXPECT_TRUE(copy == plainCopy);
        EXPECT_TRUE(small == plainSmall);
    }
}

// The 4 MiB cap counts the profile's bytes, not the chunks' signatures and numbers: a
// profile of 4 MiB exactly is carried whole, one byte more is dropped.
TEST(ColourProfile, TheCapCountsTheProfilesOwnBytes)
{
    TempDir dir;
    const Bytes plain = fixtures::makeJpeg({.width = 120, .height = 90});
    const auto [plainCopy, plainSmall] = copiesOf(dir, plain);
    for (const std::size_t size : {std::size_t(4) << 20, (std::size_t(4) << 20) + 1}) {
        SCOPED_TRACE(size);
        Bytes profile(size);
        for (std::size_t i = 0; i < size; ++i)
            profile[i] = std::uint8_t(i * 131 >> 8);
        const std::vector<Bytes> chunks = iccSegments(profile, 65519);
        ASSERT_EQ(chunks.size(), 65u);
        const auto [copy, small] = copiesOf(dir, withSegments(plain, chunks));
        if (size == std::size_t(4) << 20) {
            std::vector<Bytes> expected = {jfifOf(plainCopy)};
            expected.insert(expected.end(), chunks.begin(), chunks.end());
            EXPECT_EQ(metadataSegments(copy), expected);
        } else {
            EXPECT_TRUE(copy == plainCopy);
            EXPECT_TRUE(small == plainSmall);
        }
    }
}

TEST(ColourProfile, UntaggedCopiesAreThoseOfEarlierBuilds)
{
    // Hashes of the copies the build before colour profiles wrote, with this system's
    // libjpeg: a photo without a profile must still give exactly those bytes.
    TempDir dir;
    struct Case {
        const char* name;
        fixtures::JpegRecipe recipe;
        std::uint64_t hash160, hash64;
        // clang-format off
    } cases[] = {
        {"baseline", {.width = 300, .height = 200}, 0xe27b4ad2dbb14afeull, 0xfc10cd0d08c99693ull},
        {"progressive grey", {.width = 200, .height = 300, .grey = true, .progressive = true}, 0x75f5cdd71d7d900full,
         0x52b2afd5b5582f12ull},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [copy160, copy64] = copiesOf(dir, withSegments(fixtures::makeJpeg(c.recipe), {kExif, kComment}));
        EXPECT_EQ(fnv1a(copy160), c.hash160);
        EXPECT_EQ(fnv1a(copy64), c.hash64);
    }
}

TEST(ColourProfile, MemoryCopiesCarryItToo)
{
    const Bytes profile = wideGamutProfile();
    const Bytes photo = withSegments(fixtures::makeJpeg({.width = 90, .height = 60}), iccSegments(profile, 65519));
    const Bytes copy = resizer::resizeJpeg(photo.data(), photo.size(), 45);
    const auto segments = metadataSegments(copy);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(Bytes(segments[1].begin() + 18, segments[1].end()), profile);
}
