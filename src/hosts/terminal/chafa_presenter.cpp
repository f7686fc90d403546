// The graphics surface through libchafa as kitty or sixel images; presenters by choice.
#include "hosts/terminal/surface_presenter.h"

#if defined(ORVENKA_HAVE_CHAFA)
#include <chafa.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/monitor_image.h"

extern char** environ;
#endif

namespace hosts {

#if defined(ORVENKA_HAVE_CHAFA)

namespace {

enum class ChafaMode { Sixels, Kitty };

// libchafa 1.12 starts a new pool of threads for every image when it may use more than one
// (and lets them go after it), so it works on the program's own thread: a frame costs no
// thread, and images come at most every quarter second.
void useOneThread() {
  static const bool once = [] {
    chafa_set_n_threads(1);
    return true;
  }();
  (void)once;
}

// The terminal's sequences as libchafa knows them; where they lack the image sequences of
// `mode` (the mode was chosen for another reason), those of a terminal that has them.
ChafaTermInfo* termInfoFor(ChafaMode mode) {
  ChafaTermDb* db = chafa_term_db_get_default();
  ChafaTermInfo* info = chafa_term_db_detect(db, environ);
  const ChafaTermSeq needed = mode == ChafaMode::Kitty
                                  ? CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1
                                  : CHAFA_TERM_SEQ_BEGIN_SIXELS;
  if (!chafa_term_info_have_seq(info, needed)) {
    char term[32];
    std::snprintf(term, sizeof term, "TERM=%s", mode == ChafaMode::Kitty ? "xterm-kitty" : "foot");
    char* env[] = {term, nullptr};
    ChafaTermInfo* known = chafa_term_db_detect(db, env);
    chafa_term_info_supplement(info, known);
    chafa_term_info_unref(known);
  }
  return info;
}

// Pixels of one terminal cell, from the kernel's idea of the window; 0 when unknown.
void cellPixels(int fd, int& width, int& height) {
  winsize ws{};
  width = height = 0;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 &&
      ws.ws_ypixel > 0) {
    width = ws.ws_xpixel / ws.ws_col;
    height = ws.ws_ypixel / ws.ws_row;
  }
}

class ChafaPresenter final : public SurfacePresenter {
 public:
  explicit ChafaPresenter(ChafaMode mode) : mode_(mode) {
    useOneThread();
    info_ = termInfoFor(mode);
    rgba_.resize(static_cast<std::size_t>(platform::PixelSurface::kWidth) *
                 platform::PixelSurface::kHeight * 4);
    symbols_ = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                               CHAFA_SYMBOL_TAG_SPACE));
    chafa_symbol_map_remove_by_tags(symbols_, CHAFA_SYMBOL_TAG_WIDE);
  }
  ~ChafaPresenter() override {
    dropCanvas();
    chafa_symbol_map_unref(symbols_);
    if (info_) chafa_term_info_unref(info_);
  }

  const char* name() const override { return mode_ == ChafaMode::Kitty ? "kitty" : "sixel"; }
  // Kitty: about 1.6 MB of base64 a frame.
  int frameIntervalMs() const override { return mode_ == ChafaMode::Kitty ? 500 : 250; }

  bool draw(CursesScreen& out, const platform::PixelSurface& surface, bool whole) override {
    prepare(out, whole);
    fillRgba(surface);
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(),
                                 platform::PixelSurface::kWidth, platform::PixelSurface::kHeight,
                                 platform::PixelSurface::kWidth * 4);
    return drawImage(out, whole);
  }

  bool leave(CursesScreen& out) override {
    shown_ = false;
    if (mode_ != ChafaMode::Kitty) return true;
    // Kitty keeps images on a layer of their own; delete them all.
    static constexpr char kDeleteAll[] = "\033_Ga=d\033\\";
    return out.writeRaw(kDeleteAll, sizeof kDeleteAll - 1);
  }

 private:
  void dropCanvas() {
    if (canvas_) chafa_canvas_unref(canvas_);
    canvas_ = nullptr;
  }

  // A canvas for the terminal's present size.
  void prepare(CursesScreen& out, bool whole) {
    const int rows = out.rows();
    const int columns = out.columns();
    if (canvas_ && !whole && rows == rows_ && columns == columns_) return;
    dropCanvas();
    rows_ = rows;
    columns_ = columns;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(config, symbols_);
    int cellWidth = 0;
    int cellHeight = 0;
    cellPixels(out.outputFd(), cellWidth, cellHeight);
    if (cellWidth == 0) {
      area_ = surfaceArea(rows, columns);
      cellWidth = 8;
      cellHeight = 16;
    } else {
      // Keep 4:3 on the cells the terminal really has; the bottom row stays free, so the
      // image never scrolls the screen.
      const int availableWidth = columns * cellWidth;
      const int availableHeight = (rows > 1 ? rows - 1 : 1) * cellHeight;
      int width = availableWidth;
      int height = width * 3 / 4;
      if (height > availableHeight) {
        height = availableHeight;
        width = height * 4 / 3;
      }
      area_.columns = width / cellWidth > 0 ? width / cellWidth : 1;
      area_.rows = height / cellHeight > 0 ? height / cellHeight : 1;
    }
    chafa_canvas_config_set_geometry(config, area_.columns, area_.rows);
    if (mode_ == ChafaMode::Kitty) {
      // Kitty scales the image to its cells itself: send the surface's own pixels, not more.
      cellWidth = platform::PixelSurface::kWidth / area_.columns;
      cellHeight = platform::PixelSurface::kHeight / area_.rows;
      if (cellWidth < 1) cellWidth = 1;
      if (cellHeight < 1) cellHeight = 1;
    }
    chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
    if (mode_ == ChafaMode::Sixels)
      chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
    if (mode_ == ChafaMode::Kitty)
      chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY);
    canvas_ = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
  }

  void fillRgba(const platform::PixelSurface& surface) {
    const auto& pixels = surface.pixels();
    std::uint8_t* p = rgba_.data();
    for (const std::uint8_t index : pixels) {
      const std::uint32_t rgb = platform::kVgaPalette[index & 15];
      *p++ = static_cast<std::uint8_t>(rgb >> 16);
      *p++ = static_cast<std::uint8_t>(rgb >> 8);
      *p++ = static_cast<std::uint8_t>(rgb);
      *p++ = 0xFF;
    }
  }

  // Sixel and kitty images go after curses has written its cells, in one write between
  // cursor save and restore, at the top left.
  bool drawImage(CursesScreen& out, bool whole) {
    out.hideCursor();
    if (whole || !shown_) {
      out.erase();
      out.invalidate();
    }
    if (!out.update()) return false;
    GString* image = chafa_canvas_print(canvas_, info_);
    std::string bytes = "\0337\033[1;1H";
    if (mode_ == ChafaMode::Kitty) bytes += "\033_Ga=d\033\\";  // the frame replaces the last
    bytes.append(image->str, image->len);
    bytes += "\0338";
    g_string_free(image, TRUE);
    shown_ = true;
    return out.writeRaw(bytes.data(), bytes.size());
  }

  ChafaMode mode_;
  ChafaTermInfo* info_ = nullptr;
  ChafaSymbolMap* symbols_ = nullptr;
  ChafaCanvas* canvas_ = nullptr;
  CellArea area_;
  int rows_ = 0;
  int columns_ = 0;
  bool shown_ = false;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace

void imagesInTermDatabase(bool& kitty, bool& sixel) {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  kitty = info && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  sixel = info && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  if (info) chafa_term_info_unref(info);
}

std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceChoice choice) {
  switch (choice.kind) {
    case SurfaceKind::Cells:
      break;
    case SurfaceKind::Sixels:
      return std::make_unique<ChafaPresenter>(ChafaMode::Sixels);
    case SurfaceKind::Kitty:
      return std::make_unique<ChafaPresenter>(ChafaMode::Kitty);
  }
  return makeCellPresenter(choice.symbols);
}

#else

void imagesInTermDatabase(bool& kitty, bool& sixel) {
  kitty = sixel = false;
}

std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceChoice choice) {
  return makeCellPresenter(choice.symbols);
}

#endif

}  // namespace hosts
