// The choice of how the terminal shows the surface: the mode asked for, walked through the table
// of graphics modes against what the terminal's description says it has.
#include <string>

#include "hosts/terminal/surface_presenter.h"

#include <algorithm>

namespace hosts {

namespace {

SurfaceChoice presenterOf(GraphicsPresenter presenter) {
  SurfaceChoice chosen;
  switch (presenter) {
    case GraphicsPresenter::KittyImage:
      chosen.kind = SurfaceKind::Kitty;
      break;
    case GraphicsPresenter::SixelImage:
      chosen.kind = SurfaceKind::Sixels;
      break;
    case GraphicsPresenter::HalfBlockCells:
      chosen.symbols = CellSymbols::HalfBlocks;
      break;
    case GraphicsPresenter::FirstShown:
    case GraphicsPresenter::BrailleCells:
      break;
  }
  return chosen;
}

bool isImage(GraphicsPresenter presenter) {
  return presenter == GraphicsPresenter::KittyImage || presenter == GraphicsPresenter::SixelImage;
}

}  // namespace

bool terminalMeets(GraphicsNeeds needs, const TerminalDescription& terminal) {
  switch (needs) {
    case GraphicsNeeds::Nothing:
      return true;
    case GraphicsNeeds::KittyImages:
      return terminal.kittyImages();
    case GraphicsNeeds::SixelImages:
      return terminal.sixelImages();
    case GraphicsNeeds::Utf8Font:
      return terminal.utf8 && !terminal.linuxConsole;
  }
  return false;
}

bool shouldQueryTerminal(GraphicsChoice choice, const TerminalDescription& terminal) {
  const GraphicsPresenter presenter = graphicsModeRow(choice).presenter;
  const bool images = presenter == GraphicsPresenter::FirstShown || isImage(presenter);
  return images && !terminal.multiplexer && !terminal.linuxConsole;
}

SurfaceChoice chooseSurface(GraphicsChoice choice, const TerminalDescription& terminal) {
  const GraphicsModeRow& asked = graphicsModeRow(choice);
  if (asked.presenter != GraphicsPresenter::FirstShown) {
    // Images asked for by name are believed where the terminal gave no answer to say no.
    const bool unanswered = isImage(asked.presenter) && !terminal.reply.answered &&
                            !terminal.multiplexer && !terminal.linuxConsole;
    if (unanswered || terminalMeets(asked.needs, terminal)) return presenterOf(asked.presenter);
  }
  // Auto, or a refused mode: the first row the terminal can show, images only for auto.
  const bool refused = asked.presenter != GraphicsPresenter::FirstShown;
  for (const GraphicsModeRow& row : kGraphicsModes) {
    if (row.presenter == GraphicsPresenter::FirstShown) continue;
    if (refused && isImage(row.presenter)) continue;
    if (!terminalMeets(row.needs, terminal)) continue;
    SurfaceChoice chosen = presenterOf(row.presenter);
    chosen.refused = refused;
    return chosen;
  }
  return {SurfaceKind::Cells, CellSymbols::HalfBlocks, refused};
}

std::string refusalOf(GraphicsChoice choice, const TerminalDescription& terminal) {
  const GraphicsModeRow& asked = graphicsModeRow(choice);
  std::string why;
  if (terminal.multiplexer) {
    why = "tmux oder screen dazwischen zeigt keine Bilder";
  } else if (terminal.linuxConsole) {
    why = "die Konsole des Kernels zeigt keine Bilder";
  } else if (asked.needs == GraphicsNeeds::Utf8Font) {
    why = "das Terminal hat keine UTF-8-Zeichen";
  } else {
    why = "das Terminal zeigt sie nicht";
  }
  const SurfaceChoice instead = chooseSurface(choice, terminal);
  return "Warnung: --graphics " + std::string(asked.name) + ": " + why + ", das Diagramm kommt " +
         (instead.symbols == CellSymbols::HalfBlocks ? "in Halbblöcken" : "in Braille-Zeichen");
}

void SurfacePresenter::pixelOfCell(const CursesScreen& out, int row, int column, int& x,
                                   int& y) const {
  const int rows = std::max(1, out.rows() - 1), columns = std::max(1, out.columns());
  x = std::clamp((2 * column + 1) * platform::PixelSurface::kWidth / (2 * columns), 0,
                 platform::PixelSurface::kWidth - 1);
  y = std::clamp((2 * row + 1) * platform::PixelSurface::kHeight / (2 * rows), 0,
                 platform::PixelSurface::kHeight - 1);
}

}  // namespace hosts
