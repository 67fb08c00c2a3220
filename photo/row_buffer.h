#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace photo {

// Bytes left uninitialised (every row is written before it is read) on a cache-line
// boundary, where the vectorised passes that read them want it.
class RowBuffer {
public:
    RowBuffer() = default;
    explicit RowBuffer(std::size_t size)
        : bytes_(static_cast<std::uint8_t*>(::operator new(size, kAlignment))), size_(size)
    {
    }

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    static constexpr std::align_val_t kAlignment{64};
    struct Free {
        void operator()(std::uint8_t* p) const { ::operator delete(p, kAlignment); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes_;
    std::size_t size_ = 0;
};

} // namespace photo
