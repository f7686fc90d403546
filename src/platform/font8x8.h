// The 8 × 8 bitmap font: one glyph for each of the 256 code page 437 codes.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 8;

// kFont8x8[code][row]: row 0 is the top row; in each row byte bit 7 (0x80) is the leftmost
// pixel (x offset 0) and bit 0 the rightmost (x offset 7). Letters and digits stand in
// columns 0-6 with the baseline on row 6 and descenders on row 7, so column 7 spaces the
// characters of a text. Box-drawing lines run on the cell's centre lines (single: row 3 and
// column 3; double: rows 2 and 4, columns 2 and 4) and reach the cell edges they name, so
// neighbouring cells join without gaps, also when the text mode doubles each row.
extern const std::array<std::array<std::uint8_t, 8>, 256> kFont8x8;

}  // namespace platform
