#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace photo {

// The ICC colour profile a photo carries, as JPEG holds it: the payloads of APP2
// "ICC_PROFILE" segments ("ICC_PROFILE\0", sequence number, count, then the profile's
// bytes), in sequence order and unchanged. Empty when the photo has none, or only a
// damaged or incomplete set.
struct ColourProfile {
    std::vector<std::vector<std::uint8_t>> chunks;

    bool empty() const { return chunks.empty(); }
    // The chunks' bytes, signatures and numbers included: what a copy holds of them.
    std::int64_t bytes() const
    {
        std::int64_t total = 0;
        for (const auto& chunk : chunks)
            total += static_cast<std::int64_t>(chunk.size());
        return total;
    }
};

// Profile bytes kept from one photo (the profile's own, without the chunks' signatures
// and numbers); a larger set is dropped whole. Display and camera
// profiles take a few kilobytes, the largest printer tables a few megabytes.
inline constexpr std::int64_t kMaxProfileBytes = std::int64_t(4) << 20;

// The signature that opens each chunk's payload.
inline constexpr char kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

// The chunks as one profile: each numbered 1 to N once, every chunk agreeing on N. Any
// other set (a chunk missing, repeated or out of range) is dropped whole, never written in
// part.
ColourProfile assembleProfile(std::vector<std::vector<std::uint8_t>> chunks);

// A whole profile (as PNG, HEIF and AVIF hold it) cut into JPEG's chunks; empty when it is
// empty or above kMaxProfileBytes.
ColourProfile profileFromBytes(const std::uint8_t* data, std::size_t size);

} // namespace photo
