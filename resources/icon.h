// The program's icon, computed: a glowing letter Q on a rounded dark tile.
//
// Pixels are 32-bit ARGB (alpha in the top byte, straight alpha), rows top down, size x size.
// Any size from 16 up draws the same design; 32 is the window icon's size.
#pragma once

#include <cstdint>
#include <vector>

namespace qev_resources {

inline constexpr int programIconSize = 32;

std::vector<std::uint32_t> programIcon(int size = programIconSize);

} // namespace qev_resources
