/*
 * Builds an ICC version 2.1 RGB display profile from an H.273 primaries code, eight chromaticity
 * values and a transfer code. profileForColours turns the red, green, blue and white
 * chromaticities into an RGB-to-XYZ matrix scaled so that full RGB gives the white. It then adapts
 * that matrix to the D50 connection white with the Bradford transform. Its columns become the
 * colorant tags, and curveTag gives one tone curve used for all three channels. assemble lays out
 * the 128-byte header, the tag table and the padded tag data, and profileFromBytes turns the bytes
 * into the result.
 */
#include "photo/nclx_profile.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace photo {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

Vector times(const Matrix& m, const Vector& v)
{
    Vector out{};
    for (int r = 0; r < 3; ++r)
        out[std::size_t(r)] = m[std::size_t(r)][0] * v[0] + m[std::size_t(r)][1] * v[1] + m[std::size_t(r)][2] * v[2];
    return out;
}

Matrix times(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    return out;
}

// Inverts by the adjugate: the cyclic indices pick each cofactor of the transposed position with
// its sign already built in.
Matrix inverse(const Matrix& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix out{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return out;
}

// Chromaticity x, y to XYZ with Y = 1. For example, x 0.3127 and y 0.329 give about (0.9505, 1,
// 1.0891).
Vector xyzOf(double x, double y)
{
    return {x / y, 1.0, (1.0 - x - y) / y};
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

// Converts to s15Fixed16. For example, 0.9642 times 65536 rounds to 63190. Negative values wrap
// through int32 to two's complement.
std::uint32_t s15(double v)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0)));
}

std::vector<std::uint8_t> xyzTag(const Vector& v)
{
    std::vector<std::uint8_t> tag = {'X', 'Y', 'Z', ' ', 0, 0, 0, 0};
    for (double c : v)
        put32(tag, s15(c));
    return tag;
}

std::vector<std::uint8_t> curveTag(int transferCode)
{
    std::vector<std::uint8_t> tag = {'c', 'u', 'r', 'v', 0, 0, 0, 0};
    // Codes 8, 4 and 5 get a single gamma of 1.0, 2.2 or 2.8. A single gamma is stored as
    // u8Fixed8: 2.2 becomes 563. Every other code gets the sampled curve below.
    const double gamma = transferCode == 8 ? 1.0 : transferCode == 4 ? 2.2 : transferCode == 5 ? 2.8 : 0.0;
    if (gamma > 0) {
        put32(tag, 1);
        const auto fixed = static_cast<std::uint16_t>(std::lround(gamma * 256));
        tag.push_back(std::uint8_t(fixed >> 8));
        tag.push_back(std::uint8_t(fixed));
        return tag;
    }
    constexpr int kSamples = 1024;
    put32(tag, kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double v = i / double(kSamples - 1);
        // The sRGB decoding function, sampled at 1024 evenly spaced points and stored as 16-bit
        // values.
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        const auto sample = static_cast<std::uint16_t>(std::lround(linear * 65535.0));
        tag.push_back(std::uint8_t(sample >> 8));
        tag.push_back(std::uint8_t(sample));
    }
    return tag;
}

std::vector<std::uint8_t> textTag(const char* type, const std::string& text)
{
    std::vector<std::uint8_t> tag(type, type + 4);
    tag.insert(tag.end(), 4, 0);
    // A desc tag stores its ASCII count, which includes the terminating NUL, before the text.
    if (std::string(type) == "desc")
        put32(tag, static_cast<std::uint32_t>(text.size() + 1));
    tag.insert(tag.end(), text.begin(), text.end());
    tag.push_back(0);
    if (std::string(type) == "desc")
        tag.insert(tag.end(), 4 + 4 + 2 + 1 + 67, 0); // no Unicode or ScriptCode text
    return tag;
}

// An ICC v2.1 display profile of these tags.
std::vector<std::uint8_t> assemble(const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& tags)
{
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> body;
    // Tag data starts after the 128-byte header, the 4-byte tag count and 12 bytes per entry. Nine
    // tags give 240.
    const std::uint32_t start = 128 + 4 + 12 * static_cast<std::uint32_t>(tags.size());
    put32(table, static_cast<std::uint32_t>(tags.size()));
    for (const auto& [signature, data] : tags) {
        table.insert(table.end(), signature, signature + 4);
        put32(table, start + static_cast<std::uint32_t>(body.size()));
        put32(table, static_cast<std::uint32_t>(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        // Pads each tag to a 4-byte boundary so the next offset is aligned. The size recorded in
        // the table leaves the padding out.
        while (body.size() % 4)
            body.push_back(0);
    }
    std::vector<std::uint8_t> profile;
    // The first header field is the whole profile's length, trailing padding included.
    put32(profile, 128 + static_cast<std::uint32_t>(table.size() + body.size()));
    profile.resize(128, 0);
    // Version bytes 2 and 0x10 mean version 2.1.0. The header also gets the device class, colour
    // space, connection space, the 'acsp' signature and the D50 illuminant at 68.
    profile[8] = 2;
    profile[9] = 0x10;
    const auto at = [&](std::size_t offset, const char* four) {
        for (std::size_t i = 0; i < 4; ++i)
            profile[offset + i] = std::uint8_t(four[i]);
    };
    at(12, "mntr");
    at(16, "RGB ");
    at(20, "XYZ ");
    at(36, "acsp");
    std::vector<std::uint8_t> illuminant;
    for (double c : {0.9642, 1.0, 0.8249})
        put32(illuminant, s15(c));
    std::copy(illuminant.begin(), illuminant.end(), profile.begin() + 68);
    profile.insert(profile.end(), table.begin(), table.end());
    profile.insert(profile.end(), body.begin(), body.end());
    return profile;
}

} // namespace

ColourProfile profileForColours(int primariesCode, const float p[8], int transferCode)
{
    // These primaries codes give an empty profile.
    if (primariesCode == 1 || primariesCode == 2 || primariesCode <= 0)
        return {};
    // Each value must lie strictly between 0 and 1. The negated test also rejects NaN, and it
    // keeps every y, used as a divisor in xyzOf, above zero.
    for (int i = 0; i < 8; ++i)
        if (!(p[i] > 0.0f && p[i] < 1.0f))
            return {};
    // The primaries' XYZ scaled so that full R G B makes the white, then adapted to the
    // profile connection space's D50 white (Bradford).
    const Matrix unscaled = {{{xyzOf(p[0], p[1])[0], xyzOf(p[2], p[3])[0], xyzOf(p[4], p[5])[0]},
                              {1.0, 1.0, 1.0},
                              {xyzOf(p[0], p[1])[2], xyzOf(p[2], p[3])[2], xyzOf(p[4], p[5])[2]}}};
    const Vector white = xyzOf(p[6], p[7]);
    // Solves unscaled times scale = white. Multiplying each column by its scale then makes RGB (1,
    // 1, 1) map exactly onto the white point.
    const Vector scale = times(inverse(unscaled), white);
    Matrix toXyz = unscaled;
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            toXyz[r][c] *= scale[c];
    const Matrix bradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    // The source white and D50 expressed as Bradford cone responses. Their per-channel ratios form
    // the diagonal gain.
    const Vector cone = times(bradford, white);
    const Vector coneD50 = times(bradford, Vector{0.9642, 1.0, 0.8249});
    Matrix gain{};
    for (std::size_t i = 0; i < 3; ++i)
        gain[i][i] = coneD50[i] / cone[i];
    // Takes RGB to XYZ under the source white, then into cone space, scales by the gain and
    // converts back, giving XYZ relative to D50.
    const Matrix adapted = times(times(times(inverse(bradford), gain), bradford), toXyz);
    // The columns of the adapted matrix are the XYZ of full red, full green and full blue, which
    // become rXYZ, gXYZ and bXYZ.
    const auto column = [&](std::size_t c) { return Vector{adapted[0][c], adapted[1][c], adapted[2][c]}; };
    const std::vector<std::uint8_t> curve = curveTag(transferCode);
    const std::vector<std::uint8_t> profile = assemble({
        {"desc", textTag("desc", "RGB (H.273 primaries " + std::to_string(primariesCode) + ")")},
        {"cprt", textTag("text", "No copyright")},
        {"wtpt", xyzTag({0.9642, 1.0, 0.8249})},
        {"rXYZ", xyzTag(column(0))},
        {"gXYZ", xyzTag(column(1))},
        {"bXYZ", xyzTag(column(2))},
        {"rTRC", curve},
        {"gTRC", curve},
        {"bTRC", curve},
    });
    // The result is whatever profileFromBytes makes of the assembled bytes.
    return profileFromBytes(profile.data(), profile.size());
}

} // namespace photo
