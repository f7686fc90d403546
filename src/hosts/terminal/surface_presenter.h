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
  Cells,   // line art in block symbols (braille, sextants, quadrants or half blocks)
  Sixels,  // a sixel image from libchafa
  Kitty,   // a kitty graphics image from libchafa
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
  bool imageBuild = false;     // this build has libchafa for sixel and kitty
  bool databaseKitty = false;  // libchafa's TERM database lists kitty images
  bool databaseSixel = false;  // ... and sixels
};
// The traits of the terminal of this process ($TERM, $TMUX, $STY, the locale).
TerminalTraits traitsOfThisTerminal();

// Whether the terminal is to be asked (DA1 and the kitty query) for `choice`.
bool shouldQueryTerminal(GraphicsChoice choice, const TerminalTraits& traits);

struct SurfaceChoice {
  SurfaceKind kind = SurfaceKind::Cells;
  CellSymbols symbols = CellSymbols::Braille;
  friend constexpr bool operator==(const SurfaceChoice&, const SurfaceChoice&) = default;
};
// Images only where they work: asked for, or (auto) answered by the terminal, or listed in the
// TERM database when the terminal gave no answer; never inside a multiplexer or without
// libchafa. Everything else is cells: braille, or half blocks on the kernel's console and
// outside UTF-8.
SurfaceChoice chooseSurface(GraphicsChoice choice, const TerminalTraits& traits,
                            const TerminalReply& reply);

std::unique_ptr<SurfacePresenter> makeCellPresenter(CellSymbols symbols);
// A presenter for `choice`; cells when this build has no libchafa.
std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceChoice choice);
// libchafa's TERM database on this process's environment (both false without libchafa).
void imagesInTermDatabase(bool& kitty, bool& sixel);

}  // namespace hosts
