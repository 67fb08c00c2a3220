/*
 * Converts ICC profiles to and from the JPEG chunk form ColourProfile holds: assembleProfile
 * checks and orders chunks taken from APP2 segments, profileFromBytes cuts a whole profile into
 * them; a bad input gives an empty profile, never a partial one.
 */
#include "photo/colour_profile.h"

#include <algorithm>

namespace photo {

ColourProfile assembleProfile(std::vector<std::vector<std::uint8_t>> chunks)
{
    ColourProfile profile;
    if (chunks.empty())
        return profile;
    constexpr std::size_t kSequenceAt = 12;
    constexpr std::size_t kCountAt = 13;
    // The count byte holds one byte, so a set of more than 255 chunks can never match and is
    // dropped.
    const std::size_t count = chunks.size();
    for (const auto& chunk : chunks)
        if (chunk.size() <= kCountAt || chunk[kCountAt] != count || chunk[kSequenceAt] < 1
            || chunk[kSequenceAt] > count)
            return profile;
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const auto& a, const auto& b) { return a[kSequenceAt] < b[kSequenceAt]; });
    // After sorting, chunk i must carry number i + 1; a repeat leaves a gap, e.g. numbers 2, 1, 2
    // with count 3 sort to 1, 2, 2 and fail at the third.
    for (std::size_t i = 0; i < count; ++i)
        if (chunks[i][kSequenceAt] != i + 1)
            return profile;
    profile.chunks = std::move(chunks);
    return profile;
}

ColourProfile profileFromBytes(const std::uint8_t* data, std::size_t size)
{
    ColourProfile profile;
    if (size == 0 || static_cast<std::int64_t>(size) > kMaxProfileBytes)
        return profile;
    // A segment holds 65533 bytes of payload; the signature, sequence number and count
    // take 14 of them.
    constexpr std::size_t kPerChunk = 65533 - sizeof kIccSignature - 2;
    // Rounds up: a 100000-byte profile gives 2 chunks, holding 65519 then 34481 bytes.
    const std::size_t count = (size + kPerChunk - 1) / kPerChunk;
    if (count > 255)
        return profile;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = i * kPerChunk;
        const std::size_t length = std::min(kPerChunk, size - from);
        std::vector<std::uint8_t>& chunk =
            profile.chunks.emplace_back(kIccSignature, kIccSignature + sizeof kIccSignature);
        chunk.push_back(static_cast<std::uint8_t>(i + 1));
        chunk.push_back(static_cast<std::uint8_t>(count));
        chunk.insert(chunk.end(), data + from, data + from + length);
    }
    return profile;
}

} // namespace photo
