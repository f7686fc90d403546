// The viewer's loop: draw, wait for a key or half a second, take keys and new lines.
#include "app/view/view_run.h"

#include <cstring>

#include "app/common/read_file.h"
#include "app/common/report_error.h"
#include "app/view/canvas.h"
#include "app/view/excursions.h"
#include "app/view/view_cells.h"
#include "app/view/view_drawing.h"
#include "app/view/view_export.h"
#include "app/view/view_keys.h"
#include "platform/cp437.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace app::view {

namespace {

// A look for new lines at least this often (hundredths), also without a key.
constexpr std::uint32_t kFollowPause = 50;

void reportWarnings(const ViewRecording& rec, std::size_t kept, std::size_t skipped) {
  for (std::size_t i = kept; i < rec.warnings.size(); ++i)
    reportError(rec.path + ", " + rec.warnings[i]);
  // The warnings name skipped lines and the starts of segments (lines that are kept).
  std::size_t named = 0;
  for (std::size_t i = kept; i < rec.warnings.size(); ++i)
    named += rec.warnings[i].ends_with("übersprungen") ? 1 : 0;
  const std::size_t unnamed = rec.skipped - skipped;
  const std::size_t more = unnamed > named ? unnamed - named : 0;
  if (more > 0)
    reportError(rec.path + ": " + std::to_string(more) +
                " weitere beschädigte Zeilen übersprungen");
}

// Takes what the recorder appended; true when the picture changes.
bool follow(ViewData& d, ViewState& v, int columns) {
  const std::int64_t first = d.rec.times.front(), end = d.rec.times.back();
  const std::size_t skipped = d.rec.skipped;
  std::string error;
  switch (takeNewLines(d.rec, error)) {
    case Growth::None:
      return false;
    case Growth::Failed:
      v.message = platform::cp437Of(error);
      return true;
    case Growth::Replaced:
      d.pyramid.build(d.rec);
      d.gapLimit = gapLimitOf(d.rec);
      d.sums = SumPyramid{};
      v.second = static_cast<std::size_t>(-1);
      v.pinned = static_cast<std::size_t>(-1);
      keepInRecording(d, v);
      v.message = platform::cp437Of("Aufzeichnung neu gelesen");
      return true;
    case Growth::Appended:
      break;
  }
  if (d.rec.skipped > skipped)
    v.message = platform::cp437Of(std::to_string(d.rec.skipped - skipped) +
                                  " beschädigte Zeilen übersprungen");
  d.pyramid.extend(d.rec);
  d.gapLimit = gapLimitOf(d.rec);
  if (d.sums.built()) d.sums.extend(d.rec, d.gapLimit);
  followEnd(d, v, columns, end, first);
  return true;
}

}  // namespace

bool openRecording(const std::string& path, const std::string& optionsPath, ViewData& d) {
  return openRecordings({path}, optionsPath, d);
}

bool openRecordings(const std::vector<std::string>& names, const std::string& optionsPath,
                    ViewData& d) {
  return openRecordings(names, optionsPath, d, {}, nullptr);
}

bool openRecordings(const std::vector<std::string>& names, const std::string& optionsPath,
                    ViewData& d, const std::function<void(const std::string&, double)>& progress,
                    const std::atomic<bool>* stop) {
  std::string error;
  std::vector<std::string> files;
  if (!expandRecordingNames(names, files, error)) {
    reportError(error);
    return false;
  }
  if (!loadViewStyle(files.front(), optionsPath, d.style, error)) {
    reportError((optionsPath.empty() ? "" : "--options: ") + error);
    return false;
  }
  LoadOptions load;
  load.progress = progressOnTerminal();
  if (progress) {
    load.progress = [terminal = load.progress, &progress](const std::string& path, double part) {
      if (terminal) terminal(path, part);
      progress(path, part);
    };
  }
  load.stop = stop;
  const auto tell = [](const ViewRecording& part) {
    if (!part.indexNote.empty()) reportError(part.indexNote);
    reportWarnings(part, 0, 0);
  };
  if (!loadRecordings(files, d.rec, error, load, tell)) {
    if (!(stop && stop->load())) reportError(error);
    return false;
  }
  d.inputs.clear();
  for (const std::string& file : files) {
    for (const std::string& input : viewInputs(file, optionsPath))
      d.inputs.push_back(input);
  }
  d.pyramid.build(d.rec);
  d.gapLimit = gapLimitOf(d.rec);
  return true;
}

int runView(platform::Host& host, ViewData& d) {
  platform::Machine& m = platform::machine();
  m.host = &host;
  Canvas canvas(platform::PixelSurface::kWidth, platform::PixelSurface::kHeight);
  const int pictureColumns = layoutOf(canvas.width, canvas.height).columns();
  int columns = pictureColumns;
  // A monitor of cells gets the view laid out for its cells; every other the picture.
  platform::CellPane pane;
  platform::CellPicture cells;
  ViewState v;
  try {
    m.surface.open(host.graphicsAvailable());
    if (!m.surface.isOpen()) {
      host.shutdown();
      reportError("--view: keine Grafik auf dieser Anzeige");
      return 2;
    }
    pane = host.cellPane();
    if (pane.any()) columns = cellPlotColumns(pane);
    showWhole(d, v, columns);
    bool redraw = true;
    PointerDrag drag;
    // The mouse for the viewer alone: the host switches it off again at its shutdown.
    host.reportPointer(true);
    for (;;) {
      if (const platform::CellPane now = host.cellPane(); now != pane) {
        // The pane's cells changed: the cursor stays where it was across the plot.
        const int was = columns;
        pane = now;
        columns = pane.any() ? cellPlotColumns(pane) : pictureColumns;
        v.cursor = rescaledColumn(v.cursor, was, columns);
        if (!pane.any()) host.showCells(platform::CellPicture{});
        redraw = true;
      }
      if (redraw) {
        // The statistics' sums are made when they are first asked for.
        if (v.panel == ViewState::Panel::Statistics && !d.sums.built())
          d.sums.build(d.rec, d.gapLimit, warnBoundsOf(d.style));
        if (pane.any()) {
          drawCellView(d, v, pane, cells);
          host.showCells(cells);
        } else {
          drawView(d, v, canvas);
          showOnSurface(canvas, m.surface);
        }
        redraw = false;
      }
      const std::uint32_t now = platform::hundredthsOfDay(host.timeOfDay());
      host.waitForKeyOrTime(platform::clockTimeOf(now + kFollowPause));
      host.pollInput();
      platform::PointerEvent pointer;
      while (host.takePointer(pointer)) {
        const Layout layout = pane.any()
                                  ? cellLayoutOf(d, v, pane)
                                  : layoutOf(canvas.width, canvas.height, readoutRowsOf(d, v));
        if (applyPointer(d, v, layout, pointer, drag)) redraw = true;
      }
      while (!m.keys.empty()) {
        const std::uint8_t first = m.keys.pop();
        const bool extended = first == 0;
        const std::uint8_t code = extended ? m.keys.pop() : first;
        switch (applyKey(d, v, columns, extended, code)) {
          case KeyResult::Ignored:
            break;
          case KeyResult::Moved:
            redraw = true;
            break;
          case KeyResult::Export: {
            std::string name;
            // The picture is the 640 x 480 one on every monitor.
            ViewState pictured = v;
            pictured.cursor = rescaledColumn(v.cursor, columns, pictureColumns);
            drawView(d, pictured, canvas);
            const int failure = exportCanvasPng(canvas, d.rec.path, d.inputs, name);
            v.message =
                platform::cp437Of(failure == 0 ? "Bild " + name + " gespeichert"
                                               : "Bild " + name + ": " + fileErrorText(failure));
            redraw = true;
            break;
          }
          case KeyResult::ExportRange: {
            const SampleRange range = rangeOf(d, v, columns);
            std::string name;
            const std::string failure = exportRangeBeside(d, range, name);
            v.message =
                platform::cp437Of(failure.empty() ? "Bereich " + name + " gespeichert" : failure);
            redraw = true;
            break;
          }
          case KeyResult::Quit:
            host.shutdown();
            return 0;
        }
      }
      if (follow(d, v, columns)) redraw = true;
    }
  } catch (const platform::ProgramHalt& halt) {
    host.shutdown();
    if (!halt.text().empty()) reportError(halt.text());
    return halt.code;
  } catch (...) {
    host.shutdown();
    throw;
  }
}

}  // namespace app::view
