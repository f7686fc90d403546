// How the terminal shows the 640 x 480 graphics surface: inline images or cells of line art,
// and the choice among them.
#pragma once

#include <memory>
#include <string>

#include "hosts/common/graphics_modes.h"
#include "hosts/terminal/cell_art.h"
#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/terminal_description.h"
#include "platform/pixel_surface.h"

namespace hosts {

class SurfacePresenter {
 public:
  virtual ~SurfacePresenter() = default;
  // What the terminal gets ("kitty", "sixel", "braille", "half blocks", ...).
  virtual const char* name() const = 0;
  // Shortest time between two frames: a run at 100 samples a second must not flood the
  // terminal.
  virtual int frameIntervalMs() const = 0;
  // Draws the surface. `whole` after a change of mode or size, when nothing of an earlier
  // frame is left. False when the terminal could not be written.
  virtual bool draw(CursesScreen& out, const platform::PixelSurface& surface, bool whole) = 0;
  // The monitor goes back to the text screen (images that live beside the cells go).
  virtual bool leave(CursesScreen&) { return true; }
  // The surface's pixel under the middle of cell (`row`, `column`) from 0, clamped to the
  // picture: where a mouse report points. The picture is taken to fill the terminal but for
  // its bottom row unless the presenter knows better.
  virtual void pixelOfCell(const CursesScreen& out, int row, int column, int& x, int& y) const;
  // Whether a feature's picture laid out in cells (platform::CellPicture) shows in place of the
  // surface: braille cells, whose dots such a picture uses.
  virtual bool takesCellPictures() const { return false; }
};

enum class SurfaceKind {
  Cells,   // line art in braille or half blocks
  Sixels,  // a sixel image in the 16 VGA colours
  Kitty,   // a kitty graphics image of the surface's RGB pixels
};

// What the user asked for: a row of hosts::kGraphicsModes.
using GraphicsChoice = GraphicsMode;

// Whether the terminal meets what a graphics mode needs.
bool terminalMeets(GraphicsNeeds needs, const TerminalDescription& terminal);

// Whether the terminal is to be asked (DA1, the kitty query, its cell size and sixel limits)
// for `choice`: for the automatic choice and for images asked for by name, never inside a
// multiplexer or on the kernel's console.
bool shouldQueryTerminal(GraphicsChoice choice, const TerminalDescription& terminal);

struct SurfaceChoice {
  SurfaceKind kind = SurfaceKind::Cells;
  CellSymbols symbols = CellSymbols::Braille;
  // The mode asked for by name cannot be shown here: cells instead, and a warning.
  bool refused = false;
  friend constexpr bool operator==(const SurfaceChoice&, const SurfaceChoice&) = default;
};
// The mode's presenter where the terminal meets its needs; auto takes the first row after it
// whose needs are met (kitty, sixel, braille, half blocks). A mode asked for by name that the
// terminal cannot show is refused: braille cells, or half blocks where braille is not met.
SurfaceChoice chooseSurface(GraphicsChoice choice, const TerminalDescription& terminal);
// The one line that says so ("--graphics sixel: ..."), for a refused choice.
std::string refusalOf(GraphicsChoice choice, const TerminalDescription& terminal);

// What bounds an image besides the window: the largest image the terminal draws (0: no
// limit), and whether the picture may shrink below 640 x 480 to fit (only where the terminal
// told its limits: a terminal that answered nothing might not draw it).
struct ImageBounds {
  int maxWidth = 0;
  int maxHeight = 0;
  bool mayShrink = true;
};
// The bounds of an image of `kind` on `terminal`: sixel by the answer to XTSMGRAPHICS (without
// one, no larger than 640 x 480 and never shrunk), kitty by the window alone.
ImageBounds imageBoundsOf(SurfaceKind kind, const TerminalDescription& terminal);

// Where an image of the surface goes on a terminal of `rows` x `columns` cells of `cell`: the
// largest whole scale that fits above the bottom row and within the bounds, centred (a cell
// and pixels into it); where even scale 1 does not fit, the picture shrunk to the largest 4:3
// that does. Not shown where the cell size is unknown or the picture would not fit whole.
struct ImagePlacement {
  bool shown = false;
  int scale = 1;
  int width = 640;  // the picture before scaling: less than 640 x 480 when shrunk
  int height = 480;
  int row = 0;
  int column = 0;
  int offsetX = 0;  // pixels into the cell (kitty; a sixel image starts at the cell)
  int offsetY = 0;
  friend constexpr bool operator==(const ImagePlacement&, const ImagePlacement&) = default;
};
// The sizes a terminal reports are its own word and bounded here: a cell wider or taller than
// kLargestCellPixels (a reply of 3000 x 3000 pixels) is taken as unknown, and the scale is at
// most kLargestImageScale (5120 x 3840 pixels, more than an 8K monitor shows above its bottom
// row), so no reply can ask for an image the memory does not hold.
inline constexpr int kLargestCellPixels = 256;
inline constexpr int kLargestImageScale = 8;
CellPixels believableCell(CellPixels cell);
ImagePlacement placeImage(int rows, int columns, CellPixels cell, ImageBounds bounds = {});

std::unique_ptr<SurfacePresenter> makeCellPresenter(CellSymbols symbols);
// A presenter for `choice` on `terminal` (read at every frame: its size and cells); an image
// that does not fit whole shows as cells until it does.
std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceChoice choice,
                                                       const TerminalDescription& terminal);

}  // namespace hosts
