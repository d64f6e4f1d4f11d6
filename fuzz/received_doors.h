#pragma once
#include <cstddef>
#include <cstdint>

namespace kvl::fuzz {

// One input through the doors of a received folder (received_doors.cpp); `bounds`: with record
// files at the bounds of their kinds (each copy of them writes megabytes, so they are searched in
// a target of their own).
void received_folder_input(const uint8_t* data, size_t size, bool bounds);

} // namespace kvl::fuzz
