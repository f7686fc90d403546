// The choice of how the terminal shows the surface: what was asked for, what the terminal
// answered and what is known of it.
#include <langinfo.h>

#include <cstdlib>
#include <cstring>

#include "hosts/terminal/surface_presenter.h"

namespace hosts {

TerminalTraits traitsOfThisTerminal() {
  TerminalTraits traits;
  const char* term = std::getenv("TERM");
  traits.multiplexer =
      std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr ||
      (term && (std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0));
  traits.linuxConsole = term && std::strcmp(term, "linux") == 0;
  traits.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Terminals that show images and are known by their type alone.
  if (term) {
    traits.databaseKitty = std::strcmp(term, "xterm-kitty") == 0;
    traits.databaseSixel = std::strncmp(term, "foot", 4) == 0 ||
                           std::strncmp(term, "mlterm", 6) == 0 ||
                           std::strncmp(term, "contour", 7) == 0;
  }
  return traits;
}

bool shouldQueryTerminal(GraphicsChoice choice, const TerminalTraits& traits) {
  const bool images = choice == GraphicsChoice::Auto || choice == GraphicsChoice::Kitty ||
                      choice == GraphicsChoice::Sixel;
  return images && !traits.multiplexer && !traits.linuxConsole;
}

SurfaceChoice chooseSurface(GraphicsChoice choice, const TerminalTraits& traits,
                            const TerminalReply& reply) {
  SurfaceChoice chosen;
  chosen.symbols =
      traits.linuxConsole || !traits.utf8 ? CellSymbols::HalfBlocks : CellSymbols::Braille;
  switch (choice) {
    case GraphicsChoice::Kitty:
      chosen.kind = SurfaceKind::Kitty;
      return chosen;
    case GraphicsChoice::Sixel:
      chosen.kind = SurfaceKind::Sixels;
      return chosen;
    case GraphicsChoice::Cells:
      return chosen;
    case GraphicsChoice::Blocks:
      chosen.symbols = CellSymbols::HalfBlocks;
      return chosen;
    case GraphicsChoice::Auto:
      break;
  }
  if (traits.multiplexer || traits.linuxConsole) return chosen;
  // A terminal that answered is believed; the database speaks only for one that did not.
  const bool kitty = reply.answered ? reply.kitty : traits.databaseKitty;
  const bool sixel = reply.answered ? reply.sixel : traits.databaseSixel;
  if (kitty) {
    chosen.kind = SurfaceKind::Kitty;
  } else if (sixel) {
    chosen.kind = SurfaceKind::Sixels;
  }
  return chosen;
}

}  // namespace hosts
