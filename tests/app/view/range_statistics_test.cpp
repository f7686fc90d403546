// The statistics of a range and the two cursors' readout against the recording's own lines:
// each case is a CSV written here, read back by the viewer, and its answers are computed in the
// test from the CSV's text (every line's time and volts), not from the viewer's records.
#include "app/view/range_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "app/view/excursions.h"
#include "app/view/view_drawing.h"
#include "app/view/view_keys.h"
#include "app/view/view_state.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace {

using app::view::ViewData;
using testing_support::at2000;

// One line as the test reads it from the CSV text.
struct Line {
  std::int64_t hundredths;
  std::vector<double> volts;  // NaN: no value
};

std::int64_t hundredthsOf(const std::string& time) {
  // "2000-01-01T10:00:00.00": date and time of day, no offset in these cases.
  const int y = std::stoi(time.substr(0, 4)), mo = std::stoi(time.substr(5, 2)),
            d = std::stoi(time.substr(8, 2));
  const std::chrono::year_month_day date{std::chrono::year(y),
                                         std::chrono::month(static_cast<unsigned>(mo)),
                                         std::chrono::day(static_cast<unsigned>(d))};
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  return days * 8640000 + std::stoll(time.substr(11, 2)) * 360000 +
         std::stoll(time.substr(14, 2)) * 6000 + std::stoll(time.substr(17, 2)) * 100 +
         std::stoll(time.substr(20, 2));
}

std::vector<Line> linesOf(const std::string& csv) {
  std::vector<Line> out;
  std::istringstream in(csv);
  std::string text;
  std::getline(in, text);  // the header
  while (std::getline(in, text)) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream f(text);
    while (std::getline(f, field, ','))
      fields.push_back(field);
    fields.resize(11);
    Line l{hundredthsOf(fields[0]), {}};
    for (int c = 3; c < 11; ++c)
      l.volts.push_back(fields[static_cast<std::size_t>(c)].empty()
                            ? std::nan("")
                            : std::strtod(fields[static_cast<std::size_t>(c)].c_str(), nullptr));
    out.push_back(l);
  }
  return out;
}

// A case: its CSV's lines in runs (each run's Nr from 0, Dg 1 at its start).
std::string csvOf(const std::vector<std::vector<testing_support::RecordingLine>>& runs) {
  std::string text = testing_support::recordingHeader();
  for (const auto& run : runs) {
    int number = 0;
    for (const auto& l : run) {
      std::string line = testing_support::recordingLine(l, number % 32768);
      if (number > 0) line.replace(line.find(",1,"), 3, ",0,");
      text += line;
      ++number;
    }
  }
  return text;
}

struct Expected {
  std::size_t count = 0;
  double min = 1e9, max = -1e9, mean = 0, rms = 0, slope = 0;
  std::int64_t above = 0, below = 0;
};

// The answers over lines [a, b) of channel `c`, from the CSV's own numbers.
Expected expectedOf(const std::vector<Line>& lines, std::size_t a, std::size_t b, int c,
                    std::int64_t gapLimit, double warnMin, double warnMax) {
  Expected e;
  double st = 0, sv = 0, svv = 0;
  const double t0 = static_cast<double>(lines.front().hundredths);
  for (std::size_t i = a; i < b; ++i) {
    const double v = lines[i].volts[static_cast<std::size_t>(c)];
    if (std::isnan(v)) continue;
    ++e.count;
    e.min = std::min(e.min, v);
    e.max = std::max(e.max, v);
    st += (static_cast<double>(lines[i].hundredths) - t0) / 360000.0;
    sv += v;
    svv += v * v;
    // Up to the range's last sample: the time from each sample to the next, a gap not counted.
    if (i + 1 < b) {
      const std::int64_t d = lines[i + 1].hundredths - lines[i].hundredths;
      const std::int64_t lasting = d <= gapLimit ? d : 0;
      if (v > warnMax) e.above += lasting;
      if (v < warnMin) e.below += lasting;
    }
  }
  if (e.count == 0) return e;
  const double n = static_cast<double>(e.count);
  e.mean = sv / n;
  e.rms = std::sqrt(svv / n);
  const double tm = st / n;
  double stt = 0, stv = 0;
  for (std::size_t i = a; i < b; ++i) {
    const double v = lines[i].volts[static_cast<std::size_t>(c)];
    if (std::isnan(v)) continue;
    const double t = (static_cast<double>(lines[i].hundredths) - t0) / 360000.0 - tm;
    stt += t * t;
    stv += t * (v - e.mean);
  }
  e.slope = stt > 0 ? stv / stt : 0;
  return e;
}

using Runs = std::vector<std::vector<testing_support::RecordingLine>>;

struct Case {
  const char* name;
  Runs (*runs)();
};

std::vector<testing_support::RecordingLine> run(int first, int count, int step,
                                                const std::function<std::vector<int>(int)>& q) {
  std::vector<testing_support::RecordingLine> out;
  for (int i = 0; i < count; ++i)
    out.push_back({at2000(0) + std::int64_t{first + i * step}, q(i)});
  return out;
}

const Case kCases[] = {
    {"ramp", [] { return Runs{run(0, 3000, 100, [](int i) { return std::vector{i}; })}; }},
    {"sine",
     [] {
       return Runs{run(0, 5000, 10, [](int i) {
         return std::vector{static_cast<int>(1200 + 400 * std::sin(i / 300.0)), 1000};
       })};
     }},
    {"step",
     [] {
       return Runs{run(0, 4000, 100, [](int i) {
         return std::vector{i < 1700 ? 1000 : 1300, 600};
       })};
     }},
    // A gap of an hour inside the run: no time beyond counted across it.
    {"gaps",
     [] {
       auto a = run(0, 1000, 100, [](int) { return std::vector{1400}; });
       for (auto& l : run(460000, 1000, 100, [](int i) { return std::vector{1300 + i % 7}; }))
         a.push_back(l);
       return Runs{a};
     }},
    {"several_runs",
     [] {
       return Runs{run(0, 700, 100,
                       [](int i) {
                         return std::vector{900 + i, 1200};
                       }),
                   run(200000, 900, 100,
                       [](int i) {
                         return std::vector{1250, 800 + i};
                       }),
                   run(400000, 300, 100, [](int) {
                     return std::vector{1199, 1201};
                   })};
     }},
    // Eight channels over a month at one sample a minute: the sums of the higher levels.
    {"month",
     [] {
       return Runs{run(0, 43200, 6000, [](int i) {
         std::vector<int> q;
         for (int c = 0; c < 8; ++c)
           q.push_back(1000 + static_cast<int>(300 * std::sin(i / (50.0 + 40 * c))));
         return q;
       })};
     }},
};

class RangeStatistics : public testing::TestWithParam<Case> {};

// A recording of one channel in memory: sample i at `timeOf(i)` with `valueOf(i)`.
ViewData inMemory(int count, const std::function<std::int64_t(int)>& timeOf,
                  const std::function<std::uint16_t(int)>& valueOf) {
  ViewData d;
  app::view::startInMemory(d.rec, static_cast<std::size_t>(count) / 65536 + 2);
  for (int i = 0; i < count; ++i) {
    const std::uint16_t q = valueOf(i);
    app::view::addSample(d.rec, timeOf(i), &q, 1);
  }
  app::view::commitSamples(d.rec);
  d.pyramid.build(d.rec);
  d.gapLimit = app::view::gapLimitOf(d.rec);
  return d;
}

TEST_P(RangeStatistics, AreThoseOfTheRecordedLines) {
  const testing_support::TempFolder folder("range-stats");
  const std::string csv = csvOf(GetParam().runs());
  const std::string path = (folder.path() / "rec.csv").string();
  std::ofstream(path, std::ios::binary) << csv;
  ViewData d;
  std::string error;
  ASSERT_TRUE(app::view::loadRecording(path, d.rec, error, true)) << error;
  d.pyramid.build(d.rec);
  d.gapLimit = app::view::gapLimitOf(d.rec);
  d.sums.build(d.rec, d.gapLimit, app::view::warnBoundsOf(d.style));
  const std::vector<Line> lines = linesOf(csv);
  ASSERT_EQ(lines.size(), d.rec.size());
  std::mt19937 random(11);
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, lines.size()}, {0, 1}};
  for (int k = 0; k < 40; ++k) {
    std::size_t a = random() % lines.size(), b = random() % lines.size();
    if (a > b) std::swap(a, b);
    ranges.emplace_back(a, b + 1);
  }
  for (const auto& [a, b] : ranges) {
    const auto stats = app::view::rangeStatistics(d, {a, b});
    for (int c = 0; c < d.rec.channels; ++c) {
      const Expected e = expectedOf(lines, a, b, c, d.gapLimit, 1.0, 1.45);
      const auto& s = stats[static_cast<std::size_t>(c)];
      const std::string where =
          "[" + std::to_string(a) + ", " + std::to_string(b) + ") K" + std::to_string(c + 1);
      ASSERT_EQ(s.any, e.count > 0) << where;
      if (!s.any) continue;
      EXPECT_DOUBLE_EQ(s.min, e.min) << where;
      EXPECT_DOUBLE_EQ(s.max, e.max) << where;
      EXPECT_NEAR(s.mean, e.mean, 1e-9) << where;
      EXPECT_NEAR(s.rms, e.rms, 1e-9) << where;
      EXPECT_EQ(s.hasSlope, b - a > 1) << where;
      if (s.hasSlope) {
        EXPECT_NEAR(s.slope, e.slope, 1e-7 * (1 + std::abs(e.slope))) << where;
      }
      EXPECT_EQ(s.above, e.above) << where;
      EXPECT_EQ(s.below, e.below) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, RangeStatistics, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& c) {
                           return std::string(c.param.name);
                         });

// A ramp of one quarter count a second: the slope in volts per hour is the ramp's own.
TEST(RangeStatisticsSlope, OfARampIsItsRise) {
  ViewData d = inMemory(
      7200, [](int i) { return at2000(i); },
      [](int i) { return static_cast<std::uint16_t>(i / 4); });
  d.sums.build(d.rec, d.gapLimit, app::view::warnBoundsOf(d.style));
  const auto s = app::view::rangeStatistics(d, {0, 7200})[0];
  // 900 quarter counts an hour, each 0.25 * 5 V / 1023; the steps of a count make it near.
  EXPECT_NEAR(s.slope, 900 * 0.25 / 1023.0 * 5.0, 0.001);
}

// After new lines the sums take them, as the view's do.
TEST(RangeStatisticsSums, ExtendTakesAppendedSamples) {
  ViewData d;
  app::view::startInMemory(d.rec, 4);
  const auto add = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      const auto q = static_cast<std::uint16_t>(1000 + i % 300);
      app::view::addSample(d.rec, at2000(i), &q, 1);
    }
    app::view::commitSamples(d.rec);
  };
  add(0, 1000);
  d.gapLimit = app::view::gapLimitOf(d.rec);
  d.sums.build(d.rec, d.gapLimit, app::view::warnBoundsOf(d.style));
  add(1000, 70000);
  d.sums.extend(d.rec, app::view::gapLimitOf(d.rec));
  app::view::SumPyramid whole;
  whole.build(d.rec, app::view::gapLimitOf(d.rec), app::view::warnBoundsOf(d.style));
  app::view::RangeSums a, b;
  d.sums.sums(17, 69999, a);
  whole.sums(17, 69999, b);
  EXPECT_EQ(a[0].count, 69999u - 17u);
  EXPECT_EQ(a[0].count, b[0].count);
  EXPECT_NEAR(a[0].meanV, b[0].meanV, 1e-12);
  EXPECT_NEAR(a[0].m2V, b[0].m2V, 1e-6);
  EXPECT_EQ(a[0].above + a[0].below, b[0].above + b[0].below);
}

// The Y axis's marks at each step of the zoom: 1, 2 or 5 times a power of ten, four to ten
// across, with the decimals the step needs.
TEST(YAxisSteps, FollowTheRange) {
  const struct {
    double bottom, top, step;
    int decimals;
  } cases[] = {
      {0, 2, 0.2, 1},        {0, 5, 0.5, 1},        {0, 1, 0.1, 1}, {1, 1.5, 0.05, 2},
      {1.2, 1.25, 0.005, 3}, {1.2, 1.21, 0.001, 3}, {0, 10, 1, 0},  {1.0, 1.0125, 0.002, 3},
      {-0.1, 0.3, 0.05, 2},  {0, 0.02, 0.002, 3},   {0, 4, 0.5, 1}, {0, 100, 10, 0},
  };
  for (const auto& c : cases) {
    const app::view::YStep s = app::view::yStepOf({c.bottom, c.top, true});
    EXPECT_NEAR(s.size, c.step, c.step * 1e-9) << c.bottom << " ... " << c.top;
    EXPECT_EQ(s.decimals, c.decimals) << c.bottom << " ... " << c.top;
  }
}

// The keys * / a r on a view: in around the cursor's value, out, fitted to the view, and the
// settings' scale again.
TEST(YZoom, KeysZoomAroundTheValueFitAndGoBack) {
  const ViewData d = inMemory(
      1000, [](int i) { return at2000(i); },
      [](int i) { return static_cast<std::uint16_t>(i < 500 ? 1000 : 1010); });
  app::view::ViewState v;
  const int columns = app::view::layoutOf(640, 480).columns();
  app::view::showWhole(d, v, columns);
  v.cursor = 0;
  const double atCursor = app::view::voltsOf(1000);
  app::view::applyKey(d, v, columns, false, '*');
  auto y = app::view::yRangeOf(d, v);
  EXPECT_TRUE(y.zoomed);
  EXPECT_NEAR(y.bottom, atCursor / 2, 1e-12);
  EXPECT_NEAR(y.top, atCursor + (2 - atCursor) / 2, 1e-12);
  app::view::applyKey(d, v, columns, false, '/');
  y = app::view::yRangeOf(d, v);
  EXPECT_NEAR(y.bottom, 0, 1e-12);
  EXPECT_NEAR(y.top, 2, 1e-12);
  app::view::applyKey(d, v, columns, false, 'a');
  y = app::view::yRangeOf(d, v);
  EXPECT_LT(y.bottom, app::view::voltsOf(1000));
  EXPECT_GT(y.top, app::view::voltsOf(1010));
  EXPECT_LT(y.top - y.bottom, 0.03);
  app::view::applyKey(d, v, columns, false, 'r');
  EXPECT_FALSE(app::view::yRangeOf(d, v).zoomed);
}

// The cursor's sample at any zoom: the one nearest to its column's middle, its own time (not
// the column's start) and the second cursor's Δt from the samples' times.
TEST(Cursors, StandOnSamplesWithTheirOwnTimes) {
  // 10 ms apart.
  const ViewData d = inMemory(
      100000, [](int i) { return at2000(0) + i; },
      [](int i) { return static_cast<std::uint16_t>(i % 4096); });
  app::view::ViewState v;
  const int columns = app::view::layoutOf(640, 480).columns();
  app::view::showWhole(d, v, columns);
  for (int column : {0, 1, 17, columns / 2, columns - 1}) {
    v.cursor = column;
    const std::size_t i = app::view::cursorSample(d, v, columns);
    const std::int64_t a = app::view::columnTime(v, columns, column);
    const std::int64_t b = app::view::columnTime(v, columns, column + 1);
    EXPECT_GE(d.rec.times[i], a) << column;
    EXPECT_LT(d.rec.times[i], b) << column;
    EXPECT_LE(std::abs(2 * d.rec.times[i] - (a + b)), 1) << column;
  }
  v.cursor = 10;
  app::view::applyKey(d, v, columns, false, 'm');
  const std::size_t first = app::view::cursorSample(d, v, columns);
  EXPECT_EQ(v.second, first);
  v.cursor = 300;
  const std::size_t last = app::view::cursorSample(d, v, columns);
  const auto r = app::view::rangeOf(d, v, columns);
  EXPECT_EQ(r.first, first);
  EXPECT_EQ(r.end, last + 1);
  EXPECT_EQ(app::view::durationText(d.rec.times[last] - d.rec.times[first]),
            app::view::durationText(static_cast<std::int64_t>(last - first)));
}

}  // namespace
