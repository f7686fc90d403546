// How the terminal shows the 640 x 480 graphics surface: inline images or cells of line art,
// and the choice among them.
#pragma once

#include <memory>

#include "hosts/terminal/cell_art.h"
#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/terminal_query.h"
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
};

enum class SurfaceKind {
  Cells,   // line art in braille or half blocks
  Sixels,  // a sixel image in the 16 VGA colours
  Kitty,   // a kitty graphics image of the surface's RGB pixels
};

// What the user asked for with --graphics or ORVENKA_GRAPHICS.
enum class GraphicsChoice {
  Auto,    // ask the terminal
  Kitty,   // kitty images
  Sixel,   // sixel images
  Cells,   // line art in the finest symbols the terminal's font is taken to have
  Blocks,  // line art in half blocks, which every font has
};

// What is known of the terminal without asking it.
struct TerminalTraits {
  bool multiplexer = false;    // inside tmux or screen: images would land in the wrong place
  bool linuxConsole = false;   // the kernel's console: its fonts have the half blocks only
  bool utf8 = true;            // the character type is UTF-8
  bool databaseKitty = false;  // $TERM names a terminal known to show kitty images
  bool databaseSixel = false;  // ... sixels
};
// The traits of the terminal of this process ($TERM, $TMUX, $STY, the locale).
TerminalTraits traitsOfThisTerminal();

// Whether the terminal is to be asked (DA1, the kitty query, its cell size) for `choice`: for
// the automatic choice and for images asked for by name, never inside a multiplexer or on the
// kernel's console.
bool shouldQueryTerminal(GraphicsChoice choice, const TerminalTraits& traits);

struct SurfaceChoice {
  SurfaceKind kind = SurfaceKind::Cells;
  CellSymbols symbols = CellSymbols::Braille;
  friend constexpr bool operator==(const SurfaceChoice&, const SurfaceChoice&) = default;
};
// Images only where they work: asked for, or (auto) answered by the terminal, or known by $TERM
// when the terminal gave no answer; never (auto) inside a multiplexer. Everything else is
// cells: braille, or half blocks on the kernel's console and outside UTF-8.
SurfaceChoice chooseSurface(GraphicsChoice choice, const TerminalTraits& traits,
                            const TerminalReply& reply);

// One terminal cell in pixels; 0 where unknown.
struct CellPixels {
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const CellPixels&, const CellPixels&) = default;
};

// Where an image of the surface goes on a terminal of `rows` x `columns` cells of `cell`: the
// largest whole scale that fits above the bottom row, centred (a cell and pixels into it).
// With the cell size unknown: scale 1 at the top left.
struct ImagePlacement {
  int scale = 1;
  int row = 0;
  int column = 0;
  int offsetX = 0;  // pixels into the cell (kitty; a sixel image starts at the cell)
  int offsetY = 0;
  int visibleHeight = 0;  // image rows above the bottom row of the terminal
  friend constexpr bool operator==(const ImagePlacement&, const ImagePlacement&) = default;
};
// The sizes a terminal reports are its own word and bounded here: a cell wider or taller than
// kLargestCellPixels (a reply of 3000 x 3000 pixels) is taken as unknown, and the scale is at
// most kLargestImageScale (5120 x 3840 pixels, more than an 8K monitor shows above its bottom
// row), so no reply can ask for an image the memory does not hold.
inline constexpr int kLargestCellPixels = 256;
inline constexpr int kLargestImageScale = 8;
CellPixels believableCell(CellPixels cell);
ImagePlacement placeImage(int rows, int columns, CellPixels cell);

std::unique_ptr<SurfacePresenter> makeCellPresenter(CellSymbols symbols);
// A presenter for `choice`; images are placed by `cell` (the terminal's answer), else by the
// cell size the kernel has, else at scale 1.
std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceChoice choice, CellPixels cell = {});

}  // namespace hosts
