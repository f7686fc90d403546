// The graphics surface as kitty graphics commands: the surface's RGB pixels at a whole scale,
// zlib-compressed where zlib loads, sent whole once and afterwards as the rectangle that
// changed.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/terminal/indexed_picture.h"

namespace hosts {

// A rectangle of the scaled image: columns [x0, x1), rows [y0, y1).
struct ImageRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
};

// How the pixels travel: deflated (o=z), or as they are when zlib is not there.
enum class KittyPixels { Deflated, Raw };

// Deflated when zlib loads (opened here, at the first call), else Raw.
KittyPixels kittyPixelsForm();

// Appends the commands that send the whole surface `pixels` (640 x 480 colour numbers) scaled
// by `scale` as image `id` and place it at the cursor, `offsetX` and `offsetY` pixels into the
// cell (less than a cell), without moving the cursor. The terminal answers nothing (q=2).
void appendKittyImage(std::string& out, const std::uint8_t* pixels, int scale, int id, int offsetX,
                      int offsetY, KittyPixels form);
// The same of a picture of colour numbers of any size (a shrunk surface).
void appendKittyImage(std::string& out, IndexedPicture picture, int scale, int id, int offsetX,
                      int offsetY, KittyPixels form);

// Appends the commands that replace `rect` of the image `id` sent before with the pixels of the
// surface now (an edit of its frame 1, which the placement shows at once).
void appendKittyEdit(std::string& out, const std::uint8_t* pixels, int scale, int id,
                     ImageRect rect, KittyPixels form);
void appendKittyEdit(std::string& out, IndexedPicture picture, int scale, int id, ImageRect rect,
                     KittyPixels form);

}  // namespace hosts
