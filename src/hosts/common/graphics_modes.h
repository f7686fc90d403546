// The ways a terminal shows the diagram, one row each: the master copy of --graphics's choices,
// what draws each, what it needs of the terminal, and its line in the README.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hosts {

// What the user asked for with --graphics or ORVENKA_GRAPHICS.
enum class GraphicsMode {
  Auto,    // the first of the others the terminal can show, in the table's order
  Kitty,   // kitty images
  Sixel,   // sixel images
  Cells,   // line art in braille cells
  Blocks,  // line art in half blocks, which every font has
};

// What draws the diagram in a mode.
enum class GraphicsPresenter {
  FirstShown,      // the first row after this one whose needs the terminal meets
  KittyImage,      // a kitty graphics image of the surface's RGB pixels
  SixelImage,      // a sixel image in the 16 VGA colours
  BrailleCells,    // line art in braille, 2 x 4 dots a cell
  HalfBlockCells,  // line art in half blocks, 1 x 2 a cell
};

// What a mode needs of the terminal (the terminal description says what it has).
enum class GraphicsNeeds {
  Nothing,      // every terminal with cursor addressing
  KittyImages,  // answers kitty's graphics query (or $TERM names kitty), no multiplexer between
  SixelImages,  // lists sixel graphics in its device attributes (or $TERM names a sixel
                // terminal), no multiplexer between, and a window the picture fits in
  Utf8Font,     // a UTF-8 locale and a font with braille (not the kernel's console)
};

struct GraphicsModeRow {
  GraphicsMode mode;
  std::string_view name;  // the choice as --graphics takes it
  GraphicsPresenter presenter;
  GraphicsNeeds needs;
  std::string_view readme;  // the mode's item in the README's Displays section
};

// In the order --help and the messages list them, which is also the order auto tries them in.
inline constexpr std::array<GraphicsModeRow, 5> kGraphicsModes{{
    {GraphicsMode::Auto, "auto", GraphicsPresenter::FirstShown, GraphicsNeeds::Nothing,
     "`auto` (the default): the first of the following the terminal can show"},
    {GraphicsMode::Kitty, "kitty", GraphicsPresenter::KittyImage, GraphicsNeeds::KittyImages,
     "`kitty`: a kitty graphics image, the VGA colours exactly, where the terminal answers "
     "kitty's graphics query"},
    {GraphicsMode::Sixel, "sixel", GraphicsPresenter::SixelImage, GraphicsNeeds::SixelImages,
     "`sixel`: a sixel image in the 16 VGA colours, where the terminal lists sixel graphics "
     "in its device attributes and the picture fits its window and graphics limit"},
    {GraphicsMode::Cells, "cells", GraphicsPresenter::BrailleCells, GraphicsNeeds::Utf8Font,
     "`cells`: line art in braille cells, in a UTF-8 locale outside the kernel's console"},
    {GraphicsMode::Blocks, "blocks", GraphicsPresenter::HalfBlockCells, GraphicsNeeds::Nothing,
     "`blocks`: line art in half blocks, which every terminal and font shows"},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kGraphicsModes.size(); ++i) {
        if (static_cast<std::size_t>(kGraphicsModes[i].mode) != i) return false;
      }
      return true;
    }(),
    "kGraphicsModes holds the modes in the enum's order");

constexpr const GraphicsModeRow& graphicsModeRow(GraphicsMode mode) {
  return kGraphicsModes[static_cast<std::size_t>(mode)];
}

constexpr std::optional<GraphicsMode> graphicsModeNamed(std::string_view name) {
  for (const GraphicsModeRow& row : kGraphicsModes) {
    if (row.name == name) return row.mode;
  }
  return std::nullopt;
}

// The choices as the usage shows them, "auto|kitty|sixel|cells|blocks", made by the compiler
// from the table (the --graphics row of the command line takes it as it is).
constexpr std::size_t graphicsChoicesLength() {
  std::size_t length = 0;
  for (const GraphicsModeRow& row : kGraphicsModes)
    length += row.name.size() + 1;
  return length - 1;
}
inline constexpr std::array<char, graphicsChoicesLength()> kGraphicsChoiceCharacters = [] {
  std::array<char, graphicsChoicesLength()> text{};
  std::size_t at = 0;
  for (const GraphicsModeRow& row : kGraphicsModes) {
    if (at > 0) text[at++] = '|';
    for (const char c : row.name)
      text[at++] = c;
  }
  return text;
}();
inline constexpr std::string_view kGraphicsChoices{kGraphicsChoiceCharacters.data(),
                                                   kGraphicsChoiceCharacters.size()};

// The names joined by `separator` ("auto|kitty|sixel|cells|blocks" for "|").
inline std::string graphicsModeNames(std::string_view separator) {
  std::string names;
  for (const GraphicsModeRow& row : kGraphicsModes) {
    if (!names.empty()) names += separator;
    names += row.name;
  }
  return names;
}

}  // namespace hosts
