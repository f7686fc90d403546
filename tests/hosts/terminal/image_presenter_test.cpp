// Sixel and kitty images of the surface decoded back into pixels, as a terminal would show them:
// every pixel in its own VGA colour at the whole scale chosen, centred, and after a change only
// the band or rectangle that changed is sent, which leaves the picture exact.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "hosts/terminal/indexed_picture.h"
#include "hosts/terminal/kitty_image.h"
#include "hosts/terminal/recorded_terminal.h"
#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/surface_presenter.h"
#include "platform/monitor_image.h"
#include "platform/pixel_surface.h"

namespace {

using hosts::CellPixels;
using hosts::ImagePlacement;
using hosts::SurfaceKind;
using platform::PixelSurface;
using terminal_testing::RecordedTerminal;

// The terminal's pixels: 0xRRGGBB, or -1 where no image has been drawn.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<long> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), -1) {}
  void set(int x, int y, long rgb) {
    ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << x << "," << y;
    pixels[static_cast<std::size_t>(y * width + x)] = rgb;
  }
  long at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

int readNumber(const std::string& s, std::size_t& i) {
  int v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    v = v * 10 + (s[i++] - '0');
  return v;
}

// One sixel image (from after "ESC P" to before "ESC \") drawn with its top left at (x0, y0).
// Every register used must hold a VGA colour as the encoder writes it; the pixels get the
// register's VGA colour.
void drawSixel(const std::string& body, int x0, int y0, Canvas& canvas) {
  std::size_t i = body.find('q');
  ASSERT_NE(i, std::string::npos);
  ++i;
  std::map<int, long> registers;
  int colour = -1;
  int x = 0;
  int y = 0;
  int declaredWidth = -1;
  int declaredHeight = -1;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '"') {
      ++i;
      int v[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        v[k] = readNumber(body, i);
        if (k < 3) {
          ASSERT_EQ(body[i], ';');
          ++i;
        }
      }
      EXPECT_EQ(v[0], 1);
      EXPECT_EQ(v[1], 1);
      declaredWidth = v[2];
      declaredHeight = v[3];
    } else if (c == '#') {
      ++i;
      const int n = readNumber(body, i);
      if (i < body.size() && body[i] == ';') {
        ++i;
        ASSERT_EQ(readNumber(body, i), 2);  // RGB in percent
        int p[3];
        for (int& level : p) {
          ASSERT_EQ(body[i], ';');
          ++i;
          level = readNumber(body, i);
        }
        ASSERT_LT(n, 16);
        const std::uint32_t vga = platform::kVgaPalette[static_cast<std::size_t>(n)];
        EXPECT_EQ(p[0], hosts::sixelPercentOf((vga >> 16) & 0xFF)) << "register " << n;
        EXPECT_EQ(p[1], hosts::sixelPercentOf((vga >> 8) & 0xFF)) << "register " << n;
        EXPECT_EQ(p[2], hosts::sixelPercentOf(vga & 0xFF)) << "register " << n;
        registers[n] = static_cast<long>(vga);
      } else {
        ASSERT_EQ(registers.count(n), 1u) << "register " << n << " used undefined";
        colour = n;
      }
    } else if (c == '!' || (c >= 63 && c <= 126)) {
      int count = 1;
      if (c == '!') {
        ++i;
        count = readNumber(body, i);
      }
      const int bits = body[i] - 63;
      ASSERT_TRUE(bits >= 0 && bits < 64);
      ASSERT_GE(colour, 0);
      for (int k = 0; k < count; ++k, ++x) {
        for (int r = 0; r < 6; ++r) {
          if (bits & (1 << r)) {
            ASSERT_LT(x, declaredWidth);
            if (y + r < declaredHeight) canvas.set(x0 + x, y0 + y + r, registers[colour]);
          }
        }
      }
      ++i;
    } else if (c == '$') {
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      y += 6;
      ++i;
    } else {
      FAIL() << "unexpected byte " << static_cast<int>(c) << " in the sixel image";
    }
  }
}

std::vector<unsigned char> fromBase64(const std::string& text) {
  std::vector<unsigned char> out;
  unsigned value = 0;
  int bits = 0;
  for (const char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      break;  // '='
    value = (value << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((value >> bits) & 0xFF));
    }
  }
  return out;
}

// What a kitty terminal keeps: one image (its pixels) and where it is placed.
struct KittyState {
  int width = 0;
  int height = 0;
  std::vector<long> rgb;
  int placedX = -1;  // pixels on the terminal
  int placedY = -1;
};

std::map<std::string, int> keysOf(const std::string& keys) {
  std::map<std::string, int> out;
  std::size_t i = 0;
  while (i < keys.size()) {
    const std::size_t eq = keys.find('=', i);
    std::size_t end = keys.find(',', i);
    if (end == std::string::npos) end = keys.size();
    const std::string value = keys.substr(eq + 1, end - eq - 1);
    out[keys.substr(i, eq - i)] = std::isdigit(static_cast<unsigned char>(value[0]))
                                      ? std::atoi(value.c_str())
                                      : static_cast<int>(value[0]);
    i = end + 1;
  }
  return out;
}

// Kitty commands (one transmission whose chunks have been joined) applied to `state`.
void applyKitty(const std::map<std::string, int>& keys, const std::string& payload, int cursorX,
                int cursorY, KittyState& state) {
  const int action = keys.at("a");
  if (action == 'd') {
    state = KittyState{};
    return;
  }
  ASSERT_EQ(keys.at("f"), 24);
  ASSERT_EQ(keys.at("q"), 2);  // the terminal must not answer into the keys
  const int w = keys.at("s");
  const int h = keys.at("v");
  const std::vector<unsigned char> data = fromBase64(payload);
  std::vector<unsigned char> raw(static_cast<std::size_t>(w * h * 3));
  if (keys.count("o")) {
    ASSERT_EQ(keys.at("o"), 'z');
    uLongf size = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    ASSERT_EQ(size, raw.size());
  } else {
    ASSERT_EQ(data.size(), raw.size());
    raw = data;
  }
  int x0 = 0;
  int y0 = 0;
  if (action == 'T') {
    EXPECT_EQ(keys.at("C"), 1);  // the cursor stays
    state.width = w;
    state.height = h;
    state.rgb.assign(static_cast<std::size_t>(w * h), -1);
    state.placedX = cursorX + keys.at("X");
    state.placedY = cursorY + keys.at("Y");
  } else {
    ASSERT_EQ(action, 'f');
    ASSERT_EQ(keys.at("r"), 1);
    x0 = keys.at("x");
    y0 = keys.at("y");
    ASSERT_LE(x0 + w, state.width);
    ASSERT_LE(y0 + h, state.height);
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = raw.data() + (y * w + x) * 3;
      state.rgb[static_cast<std::size_t>((y0 + y) * state.width + x0 + x)] =
          (static_cast<long>(p[0]) << 16) | (p[1] << 8) | p[2];
    }
  }
}

// Plays what the presenter wrote onto the canvas: cursor moves, sixel images, kitty commands.
void play(const std::string& bytes, CellPixels cell, Canvas& canvas, KittyState& kitty) {
  int row = 0;
  int column = 0;
  std::size_t i = bytes.find("\0337");
  ASSERT_NE(i, std::string::npos);
  std::string keys;
  std::string payload;
  while (i < bytes.size()) {
    if (bytes.compare(i, 2, "\0337") == 0 || bytes.compare(i, 2, "\0338") == 0) {
      i += 2;
    } else if (bytes.compare(i, 2, "\033[") == 0) {
      i += 2;
      row = readNumber(bytes, i) - 1;
      ASSERT_EQ(bytes[i], ';');
      ++i;
      column = readNumber(bytes, i) - 1;
      ASSERT_EQ(bytes[i], 'H');
      ++i;
    } else if (bytes.compare(i, 2, "\033P") == 0) {
      const std::size_t end = bytes.find("\033\\", i);
      ASSERT_NE(end, std::string::npos);
      drawSixel(bytes.substr(i + 2, end - i - 2), column * cell.width, row * cell.height, canvas);
      i = end + 2;
    } else if (bytes.compare(i, 3, "\033_G") == 0) {
      const std::size_t end = bytes.find("\033\\", i);
      ASSERT_NE(end, std::string::npos);
      const std::string body = bytes.substr(i + 3, end - i - 3);
      const std::size_t semicolon = body.find(';');
      const std::map<std::string, int> chunk = keysOf(body.substr(0, semicolon));
      if (semicolon != std::string::npos) payload += body.substr(semicolon + 1);
      if (chunk.count("a")) keys = body.substr(0, semicolon);
      if (!chunk.count("m") || chunk.at("m") == 0) {
        applyKitty(keysOf(keys), payload, column * cell.width, row * cell.height, kitty);
        keys.clear();
        payload.clear();
      }
      i = end + 2;
    } else {
      FAIL() << "unexpected byte " << static_cast<int>(bytes[i]) << " at " << i;
    }
  }
}

// The terminal's pixels equal the surface at `place`, every one (shrunk as the placement says).
void expectSurface(const Canvas& canvas, const PixelSurface& surface, const ImagePlacement& place,
                   CellPixels cell, const char* what) {
  const int left = place.column * cell.width + place.offsetX;
  const int top = place.row * cell.height + place.offsetY;
  std::vector<std::uint8_t> picture(surface.pixels().begin(), surface.pixels().end());
  if (place.width < PixelSurface::kWidth)
    hosts::shrinkPicture(surface.pixels().data(), place.width, place.height, picture);
  int wrong = 0;
  for (int y = 0; y < place.height * place.scale; ++y) {
    for (int x = 0; x < place.width * place.scale; ++x) {
      const long expected = static_cast<long>(
          platform::kVgaPalette[picture[static_cast<std::size_t>((y / place.scale) * place.width +
                                                                 x / place.scale)] &
                                15]);
      if (canvas.at(left + x, top + y) != expected && ++wrong <= 3)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex
                      << canvas.at(left + x, top + y) << ", not " << expected << std::dec;
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

void kittyOnCanvas(const KittyState& kitty, Canvas& canvas) {
  for (int y = 0; y < kitty.height; ++y)
    for (int x = 0; x < kitty.width; ++x)
      canvas.set(kitty.placedX + x, kitty.placedY + y,
                 kitty.rgb[static_cast<std::size_t>(y * kitty.width + x)]);
}

PixelSurface diagramLike() {
  PixelSurface s;
  s.open(true);
  s.setDrawColour(15);
  s.fillRect(0, 0, 639, 12);
  s.setDrawColour(0);
  s.drawText(8, 3, "Start Stop Analog");
  s.setDrawColour(15);
  s.drawLine(30, 40, 30, 450);
  s.drawLine(30, 450, 630, 450);
  s.setDrawColour(4);
  s.drawLine(30, 200, 630, 200);
  for (int c = 1; c < 16; ++c) {
    s.setDrawColour(c);
    s.drawLine(40 + c * 30, 60, 50 + c * 30, 440);
  }
  s.setDrawColour(14);
  s.drawText(100, 20, "Akku 700mAh");
  return s;
}

// The terminal as the presenter reads it: cells of `cell` it answered, a sixel limit (0: none
// answered), whether it takes kitty's frame edits.
hosts::TerminalDescription answered(CellPixels cell, int sixelMax = 0, bool frames = false) {
  hosts::TerminalDescription d;
  d.reply.answered = true;
  d.reply.cellWidth = cell.width;
  d.reply.cellHeight = cell.height;
  d.reply.sixelMaxWidth = sixelMax;
  d.reply.sixelMaxHeight = sixelMax;
  d.reply.kittyFrames = frames;
  return d;
}

TEST(ImagePresenter, SixelAndKittyShowEveryPixelExactlyAndSendOnlyWhatChanged) {
  struct Case {
    const char* what;
    SurfaceKind kind;
    int rows;
    int columns;
    CellPixels cell;
    int sixelMax;  // the answer to XTSMGRAPHICS, 0: none
    bool frames;   // the terminal takes kitty's frame edits
    int scale;     // expected
    int width;     // expected, before scaling
  };
  const Case cases[] = {
      {"sixel, no limit answered", SurfaceKind::Sixels, 25, 80, {10, 20}, 0, false, 1, 640},
      {"sixel within its limit", SurfaceKind::Sixels, 60, 200, {10, 20}, 4096, false, 2, 640},
      {"sixel, no limit answered, a large window",
       SurfaceKind::Sixels,
       60,
       200,
       {10, 20},
       0,
       false,
       1,
       640},
      {"sixel of xterm's 80 x 25 (6 x 13), shrunk",
       SurfaceKind::Sixels,
       25,
       80,
       {6, 13},
       1000,
       false,
       1,
       416},
      {"sixel of xterm -fn 10x20 at 130 x 49, its limit",
       SurfaceKind::Sixels,
       49,
       130,
       {10, 20},
       1000,
       false,
       1,
       640},
      {"sixel of xterm -fn 10x20 at 130 x 49, no limit answered",
       SurfaceKind::Sixels,
       49,
       130,
       {10, 20},
       0,
       false,
       1,
       640},
      {"sixel of 9 x 18 cells at 80 x 25, shrunk",
       SurfaceKind::Sixels,
       25,
       80,
       {9, 18},
       1000,
       false,
       1,
       576},
      {"kitty with frame edits", SurfaceKind::Kitty, 60, 200, {10, 20}, 0, true, 2, 640},
      {"kitty without frame edits", SurfaceKind::Kitty, 60, 200, {10, 20}, 0, false, 2, 640},
      {"kitty, odd cells", SurfaceKind::Kitty, 50, 120, {9, 17}, 0, true, 1, 640},
      {"kitty shrunk", SurfaceKind::Kitty, 25, 80, {7, 14}, 0, false, 1, 448},
  };
  for (const Case& c : cases) {
    const char* what = c.what;
    const hosts::TerminalDescription terminal = answered(c.cell, c.sixelMax, c.frames);
    RecordedTerminal t("xterm-256color");
    t.screen().resize(c.rows, c.columns);
    t.take();
    ImagePlacement place =
        hosts::placeImage(c.rows, c.columns, c.cell, hosts::imageBoundsOf(c.kind, terminal));
    ASSERT_TRUE(place.shown) << what;
    ASSERT_EQ(place.scale, c.scale) << what;
    ASSERT_EQ(place.width, c.width) << what;
    ASSERT_EQ(place.height * 4, place.width * 3) << what;
    if (c.sixelMax > 0) {
      EXPECT_LE(place.width * place.scale, c.sixelMax) << what;
      EXPECT_LE(place.height * place.scale, c.sixelMax) << what;
    }
    // Whole above the bottom row.
    EXPECT_LE(place.column * c.cell.width + place.offsetX + place.width * place.scale,
              c.columns * c.cell.width)
        << what;
    EXPECT_LE(place.row * c.cell.height + place.offsetY + place.height * place.scale,
              (c.rows - 1) * c.cell.height)
        << what;
    if (c.kind == SurfaceKind::Sixels) {
      // A sixel image starts at a cell.
      place.offsetX = 0;
      place.offsetY = 0;
    }
    const auto presenter =
        hosts::makeSurfacePresenter({c.kind, hosts::CellSymbols::Braille}, terminal);
    PixelSurface surface = diagramLike();
    ASSERT_TRUE(presenter->draw(t.screen(), surface, true)) << what;
    EXPECT_STREQ(presenter->name(), c.kind == SurfaceKind::Kitty ? "kitty" : "sixel") << what;
    Canvas canvas(c.columns * c.cell.width, c.rows * c.cell.height);
    KittyState kitty;
    const std::string first = t.take();
    play(first, c.cell, canvas, kitty);
    if (c.kind == SurfaceKind::Kitty) kittyOnCanvas(kitty, canvas);
    expectSurface(canvas, surface, place, c.cell, what);

    // Nothing changed: nothing is sent.
    ASSERT_TRUE(presenter->draw(t.screen(), surface, false)) << what;
    EXPECT_EQ(t.take(), "") << what;

    // A new trace point and a new status text: a band or a rectangle, much less than the whole;
    // without frame edits the kitty image is replaced whole (no a=f).
    surface.setDrawColour(12);
    surface.drawLine(300, 300, 304, 310);
    surface.setDrawColour(0);
    surface.fillRect(100, 20, 200, 27);
    surface.setDrawColour(14);
    surface.drawText(100, 20, "Akku 800mAh");
    ASSERT_TRUE(presenter->draw(t.screen(), surface, false)) << what;
    const std::string update = t.take();
    if (c.kind == SurfaceKind::Kitty) {
      EXPECT_EQ(update.find("a=f") != std::string::npos, c.frames) << what;
    }
    if (c.kind == SurfaceKind::Sixels || c.frames) {
      EXPECT_LT(update.size(), first.size() / 2) << what;
    }
    play(update, c.cell, canvas, kitty);
    if (c.kind == SurfaceKind::Kitty) kittyOnCanvas(kitty, canvas);
    expectSurface(canvas, surface, place, c.cell, what);

    // Leaving deletes the kitty image; a sixel image stays until the cells are drawn over it.
    ASSERT_TRUE(presenter->leave(t.screen()));
    EXPECT_EQ(t.take().find("\033_Ga=d") != std::string::npos, c.kind == SurfaceKind::Kitty)
        << what;
  }
}

// A shrunk picture keeps every thin line: a trace's or a warn line's pixel makes the picture's
// pixel that covers it a colour of the same rank or higher (never lost to the black ground, nor
// a warn line to an axis), a white line on black stays lit, and a black letter on the menu bar's
// white stays black.
TEST(ImagePresenter, AShrunkPictureKeepsEveryThinLineAndTrace) {
  PixelSurface surface = diagramLike();
  // One-pixel lines in every direction, side by side.
  surface.setDrawColour(4);
  surface.drawLine(30, 201, 630, 201);
  surface.setDrawColour(10);
  surface.drawLine(31, 100, 631, 101);
  surface.setDrawColour(13);
  surface.drawLine(400, 41, 401, 449);
  for (const int width : {416, 448, 576, 320, 160}) {
    const int height = width * 3 / 4;
    std::vector<std::uint8_t> shrunk;
    hosts::shrinkPicture(surface.pixels().data(), width, height, shrunk);
    ASSERT_EQ(shrunk.size(), static_cast<std::size_t>(width * height));
    int lost = 0;
    for (int ty = 0; ty < height; ++ty) {
      for (int tx = 0; tx < width; ++tx) {
        // The block of the surface this pixel covers.
        const int x0 = tx * PixelSurface::kWidth / width;
        const int x1 = (tx + 1) * PixelSurface::kWidth / width;
        const int y0 = ty * PixelSurface::kHeight / height;
        const int y1 = (ty + 1) * PixelSurface::kHeight / height;
        int black = 0;
        int ground = 0;  // grey and white
        int highest = 0;
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x1; ++x) {
            const int c = surface.pixel(x, y) & 15;
            if (c == 0) ++black;
            if (hosts::rankOf(c) == 1) ++ground;
            if (hosts::rankOf(c) > highest) highest = hosts::rankOf(c);
          }
        }
        const int got = shrunk[static_cast<std::size_t>(ty * width + tx)];
        bool kept = hosts::rankOf(got) >= highest;
        if (highest == 1) {
          // The thin one of the two stays: white on black lit, black on white black.
          kept = ground <= black ? got != 0 : (black == 0 || got == 0);
        }
        if (!kept && ++lost <= 3)
          ADD_FAILURE() << width << ": pixel " << tx << "," << ty << " is " << got << " over "
                        << black << " black, " << ground << " grey or white, rank " << highest;
      }
    }
    EXPECT_EQ(lost, 0) << width;
  }
}

// Where the picture cannot be shown whole (a terminal that told neither its cells nor its
// sixel limit, and a window too small for 640 x 480), the presenter draws cells, never a cut
// picture, and the image again once the window takes it.
TEST(ImagePresenter, CellsWhileThePictureDoesNotFitWhole) {
  hosts::TerminalDescription terminal = answered({6, 13});
  RecordedTerminal t("xterm-256color");
  t.screen().resize(25, 80);
  t.take();
  const auto presenter =
      hosts::makeSurfacePresenter({SurfaceKind::Sixels, hosts::CellSymbols::Braille}, terminal);
  ASSERT_TRUE(presenter->draw(t.screen(), diagramLike(), true));
  EXPECT_STREQ(presenter->name(), "braille");
  EXPECT_EQ(t.take().find("\033P"), std::string::npos);
  // Larger cells: the picture fits at scale 1.
  terminal.reply.cellWidth = 10;
  terminal.reply.cellHeight = 20;
  ASSERT_TRUE(presenter->draw(t.screen(), diagramLike(), false));
  EXPECT_STREQ(presenter->name(), "sixel");
  EXPECT_NE(t.take().find("\033P"), std::string::npos);
}

// Where zlib loads the pixels travel deflated; without it as they are, to the same picture.
TEST(KittyImage, DeflatedAndRawPixelsGiveTheSamePicture) {
  EXPECT_EQ(hosts::kittyPixelsForm(), hosts::KittyPixels::Deflated);
  const CellPixels cell{10, 20};
  const ImagePlacement place{};  // the image at the top left cell, scale 1
  PixelSurface surface = diagramLike();
  for (const hosts::KittyPixels form : {hosts::KittyPixels::Deflated, hosts::KittyPixels::Raw}) {
    const bool raw = form == hosts::KittyPixels::Raw;
    std::string bytes = "\0337";
    hosts::appendKittyImage(bytes, surface.pixels().data(), 1, 7, 0, 0, form);
    EXPECT_EQ(bytes.find("o=z") == std::string::npos, raw);
    Canvas canvas(PixelSurface::kWidth, PixelSurface::kHeight);
    KittyState kitty;
    play(bytes, cell, canvas, kitty);
    kittyOnCanvas(kitty, canvas);
    expectSurface(canvas, surface, place, cell, raw ? "raw" : "deflated");

    // An edit of a rectangle in the same form.
    PixelSurface changed = surface;
    changed.setDrawColour(12);
    changed.fillRect(200, 100, 260, 130);
    bytes = "\0337";
    hosts::appendKittyEdit(bytes, changed.pixels().data(), 1, 7, {200, 100, 261, 131}, form);
    EXPECT_EQ(bytes.find("o=z") == std::string::npos, raw);
    play(bytes, cell, canvas, kitty);
    kittyOnCanvas(kitty, canvas);
    expectSurface(canvas, changed, place, cell, raw ? "raw edit" : "deflated edit");
  }
}

TEST(ImagePresenter, TheImageTakesTheLargestWholeScaleCentredAboveTheBottomRow) {
  const hosts::ImageBounds none{};
  const hosts::ImageBounds xtermSixel{1000, 1000, true};
  const hosts::ImageBounds unanswered{640, 480, false};
  struct Case {
    int rows;
    int columns;
    CellPixels cell;
    hosts::ImageBounds bounds;
    ImagePlacement expected;
  };
  const Case cases[] = {
      // Unknown cell size: not shown (cells instead).
      {25, 80, {0, 0}, none, {}},
      // 800 x 480 above the bottom row: 80 pixels to either side.
      {25, 80, {10, 20}, none, {true, 1, 640, 480, 0, 8, 0, 0}},
      // 2000 x 1180: twice, 360 pixels left, 110 above (5 cells and 10 pixels).
      {60, 200, {10, 20}, none, {true, 2, 640, 480, 5, 36, 0, 10}},
      // ... but no larger than the terminal's limit, nor than 640 x 480 where it told none.
      {60, 200, {10, 20}, xtermSixel, {true, 1, 640, 480, 17, 68, 0, 10}},
      {60, 200, {10, 20}, unanswered, {true, 1, 640, 480, 17, 68, 0, 10}},
      // Too small for the surface: shrunk to the largest 4:3 (448 x 336 of 560 x 336) ...
      {25, 80, {7, 14}, none, {true, 1, 448, 336, 0, 8, 0, 0}},
      // ... xterm's default 80 x 25 of 6 x 13: 416 x 312 ...
      {25, 80, {6, 13}, xtermSixel, {true, 1, 416, 312, 0, 5, 2, 0}},
      // ... and never where the terminal told no limit.
      {25, 80, {7, 14}, unanswered, {}},
      // Odd cells: the offset into the cell.
      {50, 120, {9, 17}, none, {true, 1, 640, 480, 10, 24, 4, 6}},
      // A cell no terminal has (a reply of 3000 x 3000): as an unknown one.
      {25, 80, {3000, 3000}, none, {}},
      {25, 80, {10, 257}, none, {}},
      // Room for scale 96 (1000 x 1000 cells of 64 x 128): at most 8, 5120 x 3840, centred.
      {1000, 1000, {64, 128}, none, {true, 8, 640, 480, 484, 460, 0, 64}},
      // The largest window the kernel knows, of the largest cells: no overflow, within a limit.
      {65535, 65535, {256, 256}, none, {true, 8, 640, 480, 32759, 32757, 128, 128}},
      {65535, 65535, {256, 256}, xtermSixel, {true, 1, 640, 480, 32766, 32766, 64, 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hosts::placeImage(c.rows, c.columns, c.cell, c.bounds), c.expected)
        << c.rows << "x" << c.columns << " cells of " << c.cell.width << "x" << c.cell.height;
  }
}

}  // namespace

namespace {

// A mouse report's cell to the picture's pixel: through the image's placement (its first cell,
// its scale) while the image shows, through the cells while they do.
TEST(ImagePresenter, ACellPointsAtThePixelOfThePictureUnderIt) {
  hosts::TerminalDescription terminal = answered({10, 20});
  RecordedTerminal t("xterm-256color");
  t.screen().resize(25, 80);
  t.take();
  const auto presenter =
      hosts::makeSurfacePresenter({SurfaceKind::Sixels, hosts::CellSymbols::Braille}, terminal);
  ASSERT_TRUE(presenter->draw(t.screen(), diagramLike(), true));
  ASSERT_STREQ(presenter->name(), "sixel");
  // 800 x 500 pixels of cells, 480 above the bottom row: 640 x 480 at scale 1, centred, so
  // columns 8 to 71 and rows 0 to 23.
  const hosts::ImagePlacement place = hosts::placeImage(25, 80, {10, 20}, {});
  ASSERT_EQ(place.scale, 1);
  int x = -1, y = -1;
  presenter->pixelOfCell(t.screen(), place.row, place.column, x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 10);
  presenter->pixelOfCell(t.screen(), place.row + 10, place.column + 30, x, y);
  EXPECT_EQ(x, 305);
  EXPECT_EQ(y, 210);
  // Left of the picture: its first column.
  presenter->pixelOfCell(t.screen(), 3, 0, x, y);
  EXPECT_EQ(x, 0);
}

}  // namespace
