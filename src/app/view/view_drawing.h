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

}  // namespace app::view
