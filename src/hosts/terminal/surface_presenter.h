// How the terminal shows the 640 x 480 graphics surface: inline images or block symbols.
#pragma once

#include <memory>

#include "hosts/terminal/curses_screen.h"
#include "platform/pixel_surface.h"

namespace hosts {

// The cells the surface covers at the top left of a terminal of `rows` x `columns`, keeping
// the monitor's 4:3 with cells twice as high as wide.
struct CellArea {
  int rows = 0;
  int columns = 0;
};
CellArea surfaceArea(int rows, int columns);

// One cell of the half-block rendering: the upper half block in the colour of the cell's top
// pixel over the colour of its bottom one (a blank when both are the same). Each of the two
// takes the most frequent colour other than black among the surface pixels it covers, so that
// one-pixel lines and texts on black survive the scaling.
struct BlockCell {
  char32_t c = U' ';
  int foreground = 7;
  int background = 0;
};
BlockCell halfBlockCell(const platform::PixelSurface& surface, CellArea area, int row, int column);

class SurfacePresenter {
 public:
  virtual ~SurfacePresenter() = default;
  // What the terminal gets ("kitty", "sixel", "symbols", "half blocks").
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
  HalfBlocks,    // our own: two pixels per cell with the upper half block, each the most
                 // frequent colour other than black in its part (so one-pixel lines survive)
  ChafaSymbols,  // libchafa's block and line symbols, drawn through curses
  ChafaSixels,   // a sixel image from libchafa
  ChafaKitty,    // a kitty graphics image from libchafa
};

// The best the terminal and the build offer: kitty or sixel images where libchafa's terminal
// database says the terminal has them (never inside tmux or screen), else chafa's symbols;
// without libchafa the half blocks.
SurfaceKind detectSurfaceKind();

// A presenter of that kind; the half blocks when this build has no libchafa.
std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceKind kind);

}  // namespace hosts
