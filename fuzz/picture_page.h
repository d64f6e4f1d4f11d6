#pragma once
#include <cstddef>
#include <cstdint>

namespace kvl::fuzz {

// One input through a page window's pictures (picture_page.cpp): the sizes the picture builders
// claim are at most `most_side` a side.
void picture_page_input(const uint8_t* data, size_t size, int most_side);

} // namespace kvl::fuzz
