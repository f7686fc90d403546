// The PC's 16 colours on a terminal: DOS colour numbers as curses colours and xterm indices.
#pragma once

#include <cstdint>

namespace hosts {

// How many colours the terminal offers, best first.
enum class ColourDepth {
  Palette256,  // exact VGA look through the 256-colour cube and grey ramp
  Sixteen,     // the terminal's own 16 colours
  Eight,       // 8 colours; bright foregrounds as bold
  Mono,        // no colours: a background shows as reverse video
};

// DOS numbers blue as bit 0 and red as bit 2; curses (ANSI) the other way round.
constexpr int cursesColourOf(int dosColour) {
  return (dosColour & 0x0A) | ((dosColour & 1) << 2) | ((dosColour & 4) >> 2);
}

// The xterm 256-colour index nearest to a 0xRRGGBB colour (cube 16-231 and greys 232-255).
int xterm256Of(std::uint32_t rgb);

// The VGA colour number (0-15) nearest to a 0xRRGGBB colour.
int nearestVgaColour(std::uint32_t rgb);

}  // namespace hosts
