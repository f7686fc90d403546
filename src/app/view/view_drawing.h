// Drawing the view: header, Y axis with the warn lines, the traces in min/max columns, the time
// axis, the cursor with its values, the message and the key line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/view/canvas.h"
#include "app/view/view_state.h"

namespace app::view {

// Draws the view `v` of `d` on `canvas` (its whole size; the layout follows it).
void drawView(const ViewData& d, const ViewState& v, Canvas& canvas);

// The Y axis's marks: a step of 1, 2 or 5 times a power of ten (four to ten of them across)
// and the decimals its labels have.
struct YStep {
  double size = 1;
  int decimals = 0;
};
YStep yStepOf(const YRange& r);

// The time axis's ticks: the column and the text of each, a step of hundredths to years (by the
// calendar from a month on) that leaves room for the texts.
struct TimeTick {
  int x = 0;
  std::string text;
};
std::vector<TimeTick> timeTicks(const ViewData& d, const ViewState& v, const Layout& l);

// "[-]H:MM:SS.cc", with days "Nd H:MM:SS.cc".
std::string durationText(std::int64_t hundredths);

// The key line at the bottom, CP437.
std::string keyLine();

// "TT.MM.JJJJ HH:MM:SS.cc" of hundredths `t` (local time: offset applied), CP437.
std::string dateTimeText(std::int64_t t);

// The parts the layout in cells (view_cells.h) draws as the picture does.
//
// The row of `y` for `volts` on the Y axis `r` (held at the plot's edge on the settings'
// scale, some way beyond it on a zoomed one).
int yOf(const Layout& l, const YRange& r, double volts);
// The traces in min/max columns and the lines between samples; `only` >= 0: that channel's.
void drawTraces(const ViewData& d, const ViewState& v, const YRange& r, const Layout& l, Canvas& c,
                int only = -1);
// A cursor's line behind the traces: a dot on every other row.
void drawCursorLine(const Layout& l, int column, std::uint8_t colour, Canvas& c);
// "UTC+HH:MM".
std::string offsetText(int minutes);
// The recording's span and its count of samples, CP437.
std::string spanText(const ViewData& d, const ViewState& v);
// The readout's first row: the cursor's time, or both cursors' and the time between them.
std::string readoutText(const ViewData& d, const ViewState& v, int columns);
// The same in the pieces that stay together where it wraps (the blanks join them).
std::vector<std::string> readoutPieces(const ViewData& d, const ViewState& v, int columns);
// A value "d.dddd" ("-" for none), and the difference of channel `ch` from sample i to j.
std::string valueText(std::uint16_t q);
std::string differenceText(const ViewRecording& rec, std::size_t i, std::size_t j, int ch);
// A channel's colour, dark where it is not shown.
std::uint8_t channelColour(const ViewData& d, const ViewState& v, int ch);
// The changes of the UTC offset within the view: the spans that begin inside it.
std::vector<OffsetSpan> offsetChangesInView(const ViewData& d, const ViewState& v);
// The first samples of the segments that start within the view (a time went back there).
std::vector<std::size_t> segmentStartsInView(const ViewData& d, const ViewState& v);
// The statistics panel's rows, CP437.
std::vector<std::string> statisticsRows(const ViewData& d, const ViewState& v, int columns);

}  // namespace app::view
