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

// Our own renderer: two pixels per cell with the upper half block, each the most frequent
// colour other than black in its part of the surface (so one-pixel lines survive).
std::unique_ptr<SurfacePresenter> makeHalfBlockPresenter();

// The best the terminal and the build offer: through libchafa kitty or sixel images where
// the terminal has them (never inside tmux or screen), else chafa's block symbols; without
// libchafa the half blocks.
std::unique_ptr<SurfacePresenter> makeSurfacePresenter(const CursesScreen& out);

}  // namespace hosts
