#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace resizer {

// Leaves new elements uninitialised: every pixel buffer is written whole before it is
// read, and zero-filling hundreds of megabytes first costs a visible share of a resize.
// Starts on a cache-line boundary: the vectorised passes read whole vectors of rows, and
// a vector that straddles two lines costs two reads.
template <typename T>
struct LineAligned {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};
    LineAligned() = default;
    template <typename U>
    LineAligned(const LineAligned<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlignment); }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const LineAligned&, const LineAligned&) { return true; }
};

using PixelBuffer = std::vector<std::uint8_t, LineAligned<std::uint8_t>>;

// A 24-bit raster: three 8-bit channels per pixel in consecutive bytes, rows top to
// bottom without padding. The engine treats the channels alike; the codec stores R, G, B.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelBuffer pixels; // uninitialised until written

    RgbImage() = default;
    RgbImage(std::int32_t w, std::int32_t h)
        : width(w), height(h), pixels(std::size_t(w < 0 ? 0 : w) * std::size_t(h < 0 ? 0 : h) * 3)
    {
    }

    std::size_t rowBytes() const { return std::size_t(width) * 3; }
    std::uint8_t* row(std::int32_t y) { return pixels.data() + std::size_t(y) * rowBytes(); }
    const std::uint8_t* row(std::int32_t y) const { return pixels.data() + std::size_t(y) * rowBytes(); }
};

} // namespace resizer
