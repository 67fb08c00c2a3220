#pragma once

#include "generator/album/album_settings.h"
#include "generator/album/photo_facts.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace generator {

class RunHost;

// What each photo says of itself, in list order; the host shows the reading and may stop it.
std::vector<PhotoFacts> readAllFacts(const AlbumSettings& settings, RunHost& host);

// items[order[0]], items[order[1]]…: one order applied to lists that go together.
template <typename T>
void permute(std::vector<T>& items, const std::vector<std::size_t>& order)
{
    std::vector<T> ordered;
    ordered.reserve(items.size());
    for (const std::size_t from : order)
        ordered.push_back(std::move(items[from]));
    items = std::move(ordered);
}

// Puts settings.photoFiles in date order (oldest first, undated photos after, in their
// order), as read from the photos themselves. For the classic formats, asked by
// --order date or the window.
void putInDateOrder(AlbumSettings& settings, RunHost& host);

} // namespace generator
