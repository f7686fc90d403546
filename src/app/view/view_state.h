// What the viewer shows: the recording with its pyramid and look, the window on its time axis,
// the cursor, the channels shown; and the moves of the window (pan, zoom, start, end).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/view/pyramid.h"
#include "app/view/range_statistics.h"
#include "app/view/view_recording.h"
#include "app/view/view_style.h"

namespace app::view {

struct ViewData {
  ViewRecording rec;
  Pyramid pyramid;
  SumPyramid sums;  // the statistics' sums
  // Where the statistics' sums come from when not from `sums` (a store beside the recording).
  const RangeSumSource* sumSource = nullptr;
  ViewStyle style;
  // Two samples further apart than this have a gap between them (no line joins them).
  std::int64_t gapLimit = 0;
  // The files the view reads, which the export key's picture never takes the place of.
  std::vector<std::string> inputs;
};

// The picture's parts: the plot from column `left` to `right` and row `top` to `bottom`.
struct Layout {
  int width = 640;
  int height = 480;
  int left = 48;
  int right = 631;
  int top = 56;
  int bottom = 380;
  int charWidth = 8;  // a character's width across: 8 pixels, or 2 dots of a cell
  int columns() const { return right - left + 1; }
};
// `readoutRows`: the cursor's readout under the time axis, 2 rows for one cursor, 4 for two.
Layout layoutOf(int width, int height, int readoutRows = 2);

// The narrowest window: one second across.
inline constexpr std::int64_t kNarrowestSpan = 100;

struct ViewState {
  std::int64_t from = 0;  // hundredths at the plot's first column
  std::int64_t span = 1;  // hundredths across the plot
  int cursor = 0;         // the cursor's column, 0 ... columns - 1
  std::array<bool, 8> shown = {true, true, true, true, true, true, true, true};
  // The sample the cursor stands on after a jump to an excursion (else the one nearest to its
  // column, which may hold many).
  std::size_t pinned = static_cast<std::size_t>(-1);
  // The second cursor's sample, none when it is not set.
  std::size_t second = static_cast<std::size_t>(-1);
  bool atExcursion = false;  // the pinned sample is the excursion n or v found
  // The Y axis's volts at the bottom and the top; yTop <= yBottom: the settings' 0 ... Y max.
  double yBottom = 0;
  double yTop = 0;
  // What stands over the plot: nothing, the keys, the statistics of the range.
  enum class Panel { None, Help, Statistics } panel = Panel::None;
  // The time typed after the jump key, CP437; `typing` while it is asked for.
  bool typing = false;
  std::string typed;
  std::string message;  // CP437, the last command's word
  bool quit = false;

  bool hasSecond() const { return second != static_cast<std::size_t>(-1); }
};

// The rows of values a cursor's readout has: more than four channels wrap to a second row, so
// that no row is wider than a terminal's cells show (66 columns at 80 x 25).
int valueRowsOf(const ViewData& d);
// The readout's rows under the time axis: the times and a cursor's values, or both cursors'
// and their differences.
int readoutRowsOf(const ViewData& d, const ViewState& v);

// The Y axis shown: [bottom, top] in volts.
struct YRange {
  double bottom = 0;
  double top = 2;
  bool zoomed = false;  // not the settings' scale
};
YRange yRangeOf(const ViewData& d, const ViewState& v);

// The sample the cursor stands on: the pinned one, else the one nearest to its column's middle.
std::size_t cursorSample(const ViewData& d, const ViewState& v, int columns);
// The samples [first, end) of the range between the cursors (both included), or of the view.
struct SampleRange {
  std::size_t first = 0;
  std::size_t end = 0;
};
SampleRange rangeOf(const ViewData& d, const ViewState& v, int columns);
// The statistics of each channel over `range` (its time beyond the warn levels up to its last
// sample's time).
std::vector<ChannelStatistics> rangeStatistics(const ViewData& d, const SampleRange& range);

// The first hundredth of plot column `x`, and the column of time `t` (may be outside).
std::int64_t columnTime(const ViewState& v, int columns, int x);
int columnOf(const ViewState& v, int columns, std::int64_t t);

// The gap limit for the recording's samples: a few times their usual distance.
std::int64_t gapLimitOf(const ViewRecording& rec);

// The whole recording in the window, the cursor in the middle.
void showWhole(const ViewData& d, ViewState& v, int columns);
// Keeps the window on the recording (it may not leave it) and its width within bounds.
void keepInRecording(const ViewData& d, ViewState& v);
// Moves the window by `columns` / `parts` of its width (negative: back), the cursor staying
// on its column.
void pan(const ViewData& d, ViewState& v, int columns, std::int64_t numerator,
         std::int64_t denominator);
// Halves (`in`) or doubles the window around the cursor's time (its sample after a jump).
void zoom(const ViewData& d, ViewState& v, int columns, bool in);
// Puts the time `t` under the cursor, moving the window only when `t` is outside it.
void bringIntoView(const ViewData& d, ViewState& v, int columns, std::int64_t t);
// Moves the cursor by `delta` columns; at an edge the window moves on.
void moveCursor(const ViewData& d, ViewState& v, int columns, int delta);
// After new samples: the window follows the end when the end was in it.
void followEnd(const ViewData& d, ViewState& v, int columns, std::int64_t endBefore,
               std::int64_t firstBefore);

// The samples at which the recorder began a run anew (where Nr did not go on by one); with
// `givenOnly` only the starts a user gave (Dg other than 0, not the later passes of a continuous
// run).
std::vector<std::size_t> runStartsOf(const ViewRecording& rec, bool givenOnly);

// The sample nearest to time `t` (the recording has one at least).
std::size_t sampleNear(const ViewRecording& rec, std::int64_t t);
// The first sample at or after `t`.
std::size_t sampleFrom(const ViewRecording& rec, std::int64_t t);

// The UTC offsets of the recording, each from its first sample on (one entry, 0, without
// offsets); `withSegments`: a new span at each segment's start too, with its shift.
struct OffsetSpan {
  std::size_t first = 0;
  int minutes = 0;
  std::int64_t shift = 0;  // the segment's (IndexView::shiftAt)
  // The axis's time less the lines' own (ViewRecording::labelShiftAt).
  std::int64_t labelShift() const { return shift - std::int64_t{minutes} * 6000; }
};
std::vector<OffsetSpan> offsetSpans(const ViewRecording& rec, bool withSegments = false);

// The time (as the samples have it) of the local time `local`, in the offset the recording had
// at that date and hour: in the hour that the change to winter time repeats the first one (the
// summer offset); in the hour the change to summer time skips, and outside the recording, the
// offset nearest to it. A time that segments of the recording share is taken in the first.
std::int64_t timeOfLocal(const ViewRecording& rec, std::int64_t local);

}  // namespace app::view
