// The surface on the terminal through each presenter: symbols as cells without stray control
// bytes, images as one framed escape sequence, and the cells beside the surface cleared.
#include "hosts/terminal/surface_presenter.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/recorded_terminal.h"
#include "hosts/terminal/text_presenter.h"
#include "platform/pixel_surface.h"
#include "platform/text_screen.h"

namespace {

using terminal_testing::RecordedTerminal;
using terminal_testing::split;

platform::PixelSurface diagramLike() {
  platform::PixelSurface s;
  s.open(true);
  s.setDrawColour(15);
  s.drawLine(30, 40, 30, 450);
  s.drawLine(30, 450, 630, 450);
  s.setDrawColour(4);
  s.drawLine(30, 200, 630, 200);
  s.setDrawColour(14);
  s.drawText(100, 20, "Akku 700mAh");
  return s;
}

TEST(SurfacePresenter, CellKindsDrawTheSurfaceAsCharactersOnly) {
  const hosts::CellSymbols kinds[] = {hosts::CellSymbols::Braille, hosts::CellSymbols::HalfBlocks};
  for (const hosts::CellSymbols kind : kinds) {
    RecordedTerminal t("xterm-256color");
    // The text screen first: the frame's right edge must go when the surface comes.
    platform::TextScreen text;
    text.gotoXY(79, 12);
    text.write("##");
    hosts::drawTextScreen(t.screen(), text);
    ASSERT_TRUE(t.screen().update());
    t.take();
    const auto presenter = hosts::makeCellPresenter(kind);
    t.screen().invalidate();
    ASSERT_TRUE(presenter->draw(t.screen(), diagramLike(), true)) << presenter->name();
    const std::string bytes = t.take();
    const auto out = split(bytes);
    EXPECT_EQ(out.stray, "") << presenter->name();
    EXPECT_EQ(out.text.find('#'), std::string::npos) << presenter->name();
    // The white axes and the red warn line leave more than blanks.
    EXPECT_GT(out.text.size(), 200u) << presenter->name();
    // A second frame of the same surface sends no cells.
    ASSERT_TRUE(presenter->draw(t.screen(), diagramLike(), false));
    EXPECT_EQ(split(t.take()).text, "") << presenter->name();
  }
}

TEST(SurfacePresenter, ImagesAreOneSequenceBetweenCursorSaveAndRestore) {
  struct Case {
    hosts::SurfaceKind kind;
    const char* begins;  // the image's introducer
  };
  const Case cases[] = {{hosts::SurfaceKind::Sixels, "\x1bP"},
                        {hosts::SurfaceKind::Kitty, "\x1b_G"}};
  // Cells of 8 x 20: the picture fills 80 x 24 of them exactly, from the top left.
  hosts::TerminalDescription terminal;
  terminal.reply = {true, false, false, 8, 20};
  for (const Case& c : cases) {
    RecordedTerminal t("xterm-256color");
    const auto presenter =
        hosts::makeSurfacePresenter({c.kind, hosts::CellSymbols::Braille}, terminal);
    ASSERT_TRUE(presenter->draw(t.screen(), diagramLike(), true)) << presenter->name();
    const std::string bytes = t.take();
    const std::size_t save = bytes.rfind(
        "\x1b"
        "7\x1b[1;1H");
    ASSERT_NE(save, std::string::npos) << presenter->name();
    EXPECT_NE(bytes.find(c.begins, save), std::string::npos) << presenter->name();
    EXPECT_EQ(bytes.substr(bytes.size() - 2),
              "\x1b"
              "8")
        << presenter->name();
    EXPECT_GT(bytes.size() - save, 1000u) << presenter->name();
  }
}

}  // namespace
