// The viewer's drawing: where a sample stands in the plot.
#include "app/view/view_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/view/view_run.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace {

using testing_support::RecordingLine;

// At the closest zoom (one second across 584 columns) a sample's dot stands in the column its
// lines end at (columnOf), not up to five columns after it.
TEST(ViewDrawing, ASampleIsDrawnInItsOwnColumnAtTheClosestZoom) {
  const testing_support::TempFolder folder("view-drawing");
  const std::string path = (folder.path() / "rec.csv").string();
  // A sample every 7 hundredths, low and high by turns.
  std::vector<RecordingLine> lines;
  const std::int64_t start = testing_support::at2000(0);
  for (int k = 0; k < 40; ++k)
    lines.push_back({start + 7 * k, {k % 2 == 0 ? 800 : 1600}});
  std::ofstream(path, std::ios::binary) << testing_support::recordingText(lines);
  app::view::ViewData d;
  ASSERT_TRUE(app::view::openRecording(path, "", d));
  d.gapLimit = 0;  // no lines: the dots alone
  const app::view::Layout l = app::view::layoutOf(640, 480);
  app::view::ViewState v;
  v.from = start + 3;
  v.span = app::view::kNarrowestSpan;
  v.cursor = 0;
  app::view::Canvas canvas(640, 480);
  app::view::drawView(d, v, canvas);
  const std::uint8_t colour = d.style.colours[0];
  int checked = 0;
  for (std::size_t i = 0; i < d.rec.size(); ++i) {
    const std::int64_t t = d.rec.times[i];
    if (t < v.from || t >= v.from + v.span) continue;
    const int x = l.left + app::view::columnOf(v, l.columns(), t);
    // The sample's row: the only lit pixel of the trace's colour in its column.
    int lit = 0;
    for (int y = l.top; y <= l.bottom; ++y)
      lit += canvas.at(x, y) == colour ? 1 : 0;
    EXPECT_EQ(lit, 1) << "sample " << i << " at column " << x;
    for (int dx = 1; dx <= 5; ++dx) {
      for (int y = l.top; y <= l.bottom; ++y)
        EXPECT_NE(canvas.at(x + dx, y), colour) << "sample " << i << " drawn " << dx << " off";
    }
    ++checked;
  }
  EXPECT_GE(checked, 14);
}

// Over months and years the ticks go by the calendar: the first of a month or of a year, named
// with its year, never a date that walks back a day per tick.
TEST(ViewDrawing, TicksOverYearsAndMonthsGoByTheCalendar) {
  const testing_support::TempFolder folder("view-ticks");
  const std::string path = (folder.path() / "rec.csv").string();
  struct Case {
    int days;                 // the recording's length from 1 January 2000
    std::string first, last;  // the first tick's text and the last's
  };
  const Case cases[] = {
      {11 * 365 + 2, "2000", "2010"},  // 2000 ... 2010
      {400, "01.2000", "01.2001"},     // by months
  };
  for (const Case& c : cases) {
    const std::int64_t day = 8640000;
    const std::int64_t start = std::int64_t{10957} * day;
    std::vector<RecordingLine> lines;
    for (int k = 0; k <= 100; ++k)
      lines.push_back({start + day * c.days * k / 100, {1000}});
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << testing_support::recordingText(lines);
    app::view::ViewData d;
    ASSERT_TRUE(app::view::openRecording(path, "", d));
    const app::view::Layout l = app::view::layoutOf(640, 480);
    app::view::ViewState v;
    v.from = start;
    v.span = day * c.days + 1;
    const std::vector<app::view::TimeTick> ticks = app::view::timeTicks(d, v, l);
    ASSERT_GE(ticks.size(), 3u) << c.days;
    EXPECT_EQ(ticks.front().text, c.first) << c.days;
    EXPECT_EQ(ticks.back().text, c.last) << c.days;
    for (std::size_t k = 1; k < ticks.size(); ++k) {
      EXPECT_GT(ticks[k].x, ticks[k - 1].x);
      EXPECT_EQ(ticks[k].text.size(), ticks.front().text.size()) << ticks[k].text;
      // Later ticks name later months or years (MM.JJJJ compared by year, then month).
      const auto key = [](const std::string& t) {
        return t.size() == 4 ? t : t.substr(3) + t.substr(0, 2);
      };
      EXPECT_GT(key(ticks[k].text), key(ticks[k - 1].text));
    }
  }
}

// Across the change to winter time each tick is named in the offset in effect at it: the hour
// the change repeats is named twice, and the view ends at 05:00 winter time, not 06:00.
TEST(ViewDrawing, TicksAcrossTheChangeToWinterTimeNameTheirOwnOffset) {
  const testing_support::TempFolder folder("view-dst");
  const std::string path = (folder.path() / "rec.csv").string();
  const std::vector<RecordingLine> lines = testing_support::acrossTheChangeToWinterTime();
  std::ofstream(path, std::ios::binary) << testing_support::recordingText(lines);
  // The first sample's time in UTC, midnight: the axis runs in UTC.
  const std::int64_t day = lines.front().hundredths - lines.front().offsetMinutes * 6000;
  app::view::ViewData d;
  ASSERT_TRUE(app::view::openRecording(path, "", d));
  const app::view::Layout l = app::view::layoutOf(640, 480);
  app::view::ViewState v;
  v.from = day;
  v.span = 240 * 6000 + 1;
  std::vector<std::string> texts;
  for (const app::view::TimeTick& tick : app::view::timeTicks(d, v, l))
    texts.push_back(tick.text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "02:00");
  EXPECT_EQ(texts.back(), "05:00");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "02:30"), 2);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "06:00"), 0);
}

}  // namespace
