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
  imagesInTermDatabase(traits.databaseKitty, traits.databaseSixel);
#if defined(ORVENKA_HAVE_CHAFA)
  traits.imageBuild = true;
#endif
  return traits;
}

bool shouldQueryTerminal(GraphicsChoice choice, const TerminalTraits& traits) {
  return choice == GraphicsChoice::Auto && traits.imageBuild && !traits.multiplexer &&
         !traits.linuxConsole;
}

SurfaceChoice chooseSurface(GraphicsChoice choice, const TerminalTraits& traits,
                            const TerminalReply& reply) {
  SurfaceChoice chosen;
  chosen.symbols =
      traits.linuxConsole || !traits.utf8 ? CellSymbols::HalfBlocks : CellSymbols::Braille;
  switch (choice) {
    case GraphicsChoice::Kitty:
      if (traits.imageBuild) chosen.kind = SurfaceKind::Kitty;
      return chosen;
    case GraphicsChoice::Sixel:
      if (traits.imageBuild) chosen.kind = SurfaceKind::Sixels;
      return chosen;
    case GraphicsChoice::Cells:
      return chosen;
    case GraphicsChoice::Blocks:
      chosen.symbols = CellSymbols::HalfBlocks;
      return chosen;
    case GraphicsChoice::Auto:
      break;
  }
  if (!shouldQueryTerminal(choice, traits)) return chosen;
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
