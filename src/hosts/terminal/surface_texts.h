// The texts of the graphics surface recognised by their glyphs: text drawn with the 8 x 8 font
// in any colour on any other (on black, black on the white menu bar) is found again, glyph by
// glyph, so that line art can show it as characters (at
// 80 x 25 a glyph is smaller than a cell and no pattern of dots could spell it).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/pixel_surface.h"

namespace hosts {

struct SurfaceGlyph {
  int x = 0;
  int y = 0;
  std::uint8_t code = 0;        // CP437
  std::uint8_t colour = 0;      // every pixel of the glyph has it
  std::uint8_t background = 0;  // every other pixel of its 8 x 8 block has it
};

// The glyphs found on a surface, kept from frame to frame: after a change only the positions
// whose 8 x 8 block holds a changed pixel are looked at again.
class SurfaceTexts {
 public:
  // Takes `pixels` (640 x 480 colour indices) as they are now and looks everywhere.
  void scanAll(const std::uint8_t* pixels);
  // A row of pixels that changed between columns x0 and x1 (inclusive).
  struct RowChange {
    int y;
    int x0;
    int x1;
  };
  // The rows of `pixels` that changed (in rising y): their bits are taken anew, and every
  // position whose block holds a changed pixel is looked at again, once. `changedGlyphs`
  // receives the positions (y * 640 + x) of glyphs found or lost.
  void rowsChanged(const std::uint8_t* pixels, const std::vector<RowChange>& rows,
                   std::vector<int>& changedGlyphs);
  // The glyphs by position y * 640 + x (so in rows, each from left to right).
  const std::map<int, SurfaceGlyph>& glyphs() const { return glyphs_; }

 private:
  // Takes the lit pixels of row y between columns x0 and x1 anew.
  void takeRowBits(const std::uint8_t* pixels, int y, int x0, int x1);
  // The 8 x 8 block at (x, y): byte r holds row y + r, bit i the pixel x + i.
  std::uint64_t blockBits(int x, int y) const;
  void look(const std::uint8_t* pixels, int x, int y, std::vector<int>* changedGlyphs);
  // Whether the lit pixels from (x, y) on are exactly two letters or digits, the second `d`
  // pixels after the first, each in one colour; their codes.
  bool pairAt(const std::uint8_t* pixels, int x, int y, int d, std::uint8_t& left,
              std::uint8_t& right) const;

  // Marks the 8 places of row y from x on as covered by a glyph found whole (1) or not (0).
  void setCover(int x, int y, std::uint8_t value);

  // Per pixel: bit i is set when pixel x + i of its row is lit (the 8 pixels from it rightwards).
  std::vector<std::uint8_t> rowBytes_;
  // Per place: a glyph found whole starts at most 7 places to its left in its row.
  std::vector<std::uint8_t> exactCover_;
  std::map<int, SurfaceGlyph> glyphs_;
};

}  // namespace hosts
