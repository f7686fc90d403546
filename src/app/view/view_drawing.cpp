// The view's picture, drawn column by column from the pyramid so that no sample is lost.
#include "app/view/view_drawing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/view/excursions.h"
#include "app/view/view_keys.h"
#include "app/view/view_style.h"
#include "platform/cp437.h"
#include "platform/font8x8.h"

using platform::operator""_cp;

namespace app::view {

namespace {

constexpr std::int64_t kDay = 8640000;

struct Civil {
  int year, month, day, hour, minute, second, cents;
};

// Division truncates towards zero, so a time before 1970 leaves a negative rest; moving it up by a
// day makes the split round down. For t = -1, days 0 and rest -1 become days -1 and rest 8639999,
// which is 31.12.1969 23:59:59.99.
Civil civilOf(std::int64_t t) {
  std::int64_t days = t / kDay;
  std::int64_t rest = t % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
  Civil c{};
  c.year = static_cast<int>(date.year());
  c.month = static_cast<int>(static_cast<unsigned>(date.month()));
  c.day = static_cast<int>(static_cast<unsigned>(date.day()));
  c.hour = static_cast<int>(rest / 360000);
  c.minute = static_cast<int>(rest / 6000 % 60);
  c.second = static_cast<int>(rest / 100 % 60);
  c.cents = static_cast<int>(rest % 100);
  return c;
}

// Text beyond 95 characters is cut off, and the arguments go through C varargs, so their types
// must match the pattern.
std::string format(const char* pattern, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

}  // namespace

std::string offsetText(int minutes) {
  const int a = std::abs(minutes);
  return format("UTC%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
}

namespace {

// A tick step of the time axis and how its labels read.
struct TimeStep {
  std::int64_t hundredths;  // about, for a step of months
  int kind;                 // 0 "SS.cc", 1 "HH:MM:SS", 2 "HH:MM", 3 "TT.MM.", 4 "MM.JJJJ", 5 "JJJJ"
  int months = 0;           // a step of whole months (kinds 4 and 5), from the first of one
};

constexpr std::int64_t kMonth = kDay * 30436875 / 1000000;  // 30.436875 days, on average

constexpr TimeStep kTimeSteps[] = {
    {1, 0},
    {2, 0},
    {5, 0},
    {10, 0},
    {20, 0},
    {50, 0},
    {100, 1},
    {200, 1},
    {500, 1},
    {1000, 1},
    {1500, 1},
    {3000, 1},
    {6000, 2},
    {12000, 2},
    {30000, 2},
    {60000, 2},
    {90000, 2},
    {180000, 2},
    {360000, 2},
    {720000, 2},
    {1080000, 2},
    {2160000, 2},
    {4320000, 2},
    {kDay, 3},
    {2 * kDay, 3},
    {7 * kDay, 3},
    {14 * kDay, 3},
    {kMonth, 4, 1},
    {2 * kMonth, 4, 2},
    {3 * kMonth, 4, 3},
    {6 * kMonth, 4, 6},
    {12 * kMonth, 5, 12},
    {24 * kMonth, 5, 24},
    {60 * kMonth, 5, 60},
    {120 * kMonth, 5, 120},
    {240 * kMonth, 5, 240},
    {600 * kMonth, 5, 600},
    {1200 * kMonth, 5, 1200},
    {6000 * kMonth, 5, 6000},  // a line dated far off (9999) next to today's
    {12000 * kMonth, 5, 12000},
    {24000 * kMonth, 5, 24000},
};

// The characters of a tick's text of `kind`.
int tickWidth(int kind) {
  switch (kind) {
    case 0:
    case 1:
      return 8;
    case 4:
      return 7;
    case 5:
      return 4;
    default:
      return 6;
  }
}

std::string tickText(const Civil& c, int kind) {
  switch (kind) {
    case 0:
      return format("%02d:%02d.%02d", c.minute, c.second, c.cents);
    case 1:
      return format("%02d:%02d:%02d", c.hour, c.minute, c.second);
    case 2:
      return format("%02d:%02d", c.hour, c.minute);
    case 4:
      return format("%02d.%04d", c.month, c.year);
    case 5:
      return format("%04d", c.year);
    default:
      return format("%02d.%02d.", c.day, c.month);
  }
}

// Midnight of the first of month `months` (counted from January of year 0), local hundredths.
std::int64_t monthStart(std::int64_t months) {
  const auto year = static_cast<int>(months >= 0 ? months / 12 : (months - 11) / 12);
  const auto month = static_cast<unsigned>(months - std::int64_t{year} * 12 + 1);
  const std::chrono::sys_days day{std::chrono::year(year) / std::chrono::month(month) / 1};
  return std::int64_t{day.time_since_epoch().count()} * kDay;
}

// The first tick of `step` at or after the local time `from`.
std::int64_t firstTick(const TimeStep& step, std::int64_t from) {
  if (step.months == 0) {
    std::int64_t tick = from / step.hundredths * step.hundredths;
    if (tick < from) tick += step.hundredths;
    return tick;
  }
  const Civil c = civilOf(from);
  std::int64_t months = std::int64_t{c.year} * 12 + (c.month - 1);
  months -= ((months % step.months) + step.months) % step.months;
  while (monthStart(months) < from)
    months += step.months;
  return monthStart(months);
}

// The tick after `tick` of `step`.
std::int64_t nextTick(const TimeStep& step, std::int64_t tick) {
  if (step.months == 0) return tick + step.hundredths;
  const Civil c = civilOf(tick);
  return monthStart(std::int64_t{c.year} * 12 + (c.month - 1) + step.months);
}

}  // namespace

int yOf(const Layout& l, const YRange& r, double volts) {
  const double f = (volts - r.bottom) / (r.top - r.bottom);
  const double y = l.bottom - std::round(f * (l.bottom - l.top));
  const double reach = r.zoomed ? 4.0 * (l.bottom - l.top) : 0.0;
  return static_cast<int>(std::clamp(y, l.top - reach, l.bottom + reach));
}

namespace {

int yOfQuarters(const Layout& l, const YRange& r, std::uint16_t q) {
  return yOf(l, r, voltsOf(q));
}

std::string numberText(double v, int decimals) {
  return format("%.*f", decimals, v);
}

// "[-]H:MM:SS.cc", with days "Nd H:MM:SS.cc".
}  // namespace

YStep yStepOf(const YRange& r) {
  // Marks at 1, 2 or 5 times a power of ten, four to ten of them.
  const double span = r.top - r.bottom;
  double step = std::pow(10.0, std::floor(std::log10(span)));
  for (const double f : {0.1, 0.2, 0.5, 1.0}) {
    if (span / (step * f) <= 10.0 + 1e-9) {
      step *= f;
      break;
    }
  }
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return {step, decimals};
}

std::string durationText(std::int64_t t) {
  const char* sign = t < 0 ? "-" : "";
  t = std::abs(t);
  const std::int64_t days = t / kDay;
  t %= kDay;
  const int h = static_cast<int>(t / 360000), m = static_cast<int>(t / 6000 % 60),
            sec = static_cast<int>(t / 100 % 60), cents = static_cast<int>(t % 100);
  if (days > 0)
    return format("%s%lldd %d:%02d:%02d.%02d", sign, static_cast<long long>(days), h, m, sec,
                  cents);
  return format("%s%d:%02d:%02d.%02d", sign, h, m, sec, cents);
}

namespace {

void drawYAxis(const ViewData& d, const YRange& r, const Layout& l, Canvas& c) {
  const ViewStyle& s = d.style;
  c.line(l.left - 1, l.top, l.left - 1, l.bottom, kWhite);
  c.text(0, l.top - 14, s.yLabel, kWhite);
  const YStep step = yStepOf(r);
  for (std::int64_t k = static_cast<std::int64_t>(std::ceil(r.bottom / step.size - 1e-9));
       k * step.size <= r.top * (1 + 1e-9) + 1e-12; ++k) {
    const double value = static_cast<double>(k) * step.size;
    const int y = yOf(l, r, value);
    c.line(l.left - 5, y, l.left - 2, y, kWhite);
    const std::string text =
        numberText(std::abs(value) < step.size / 2 ? 0.0 : value, step.decimals);
    c.text(l.left - 7 - 8 * static_cast<int>(text.size()), y - 3, text, kWhite);
  }
}

// The changes of the UTC offset within the view (a change to or from summer time): the spans
// that begin inside it.
}  // namespace

std::vector<OffsetSpan> offsetChangesInView(const ViewData& d, const ViewState& v) {
  std::vector<OffsetSpan> changes;
  if (!d.rec.hasOffset) return changes;
  for (const OffsetSpan& span : offsetSpans(d.rec)) {
    if (span.first == 0 || span.first >= d.rec.size()) continue;
    const std::int64_t t = d.rec.times[span.first];
    if (t > v.from && t < v.from + v.span) changes.push_back(span);
  }
  return changes;
}

// The first samples of the segments that start within the view (a time went back there).
std::vector<std::size_t> segmentStartsInView(const ViewData& d, const ViewState& v) {
  std::vector<std::size_t> starts;
  if (!d.rec.index || d.rec.index->segments() == 0) return starts;
  std::int64_t shift = 0;
  for (const OffsetSpan& span : offsetSpans(d.rec, true)) {
    if (span.shift == shift) continue;
    shift = span.shift;
    if (span.first >= d.rec.size()) continue;
    const std::int64_t t = d.rec.times[span.first];
    if (t > v.from && t < v.from + v.span) starts.push_back(span.first);
  }
  return starts;
}

namespace {

void drawTimeAxis(const ViewData& d, const ViewState& v, const Layout& l, Canvas& c) {
  c.line(l.left - 1, l.bottom + 1, l.right, l.bottom + 1, kWhite);
  for (const TimeTick& tick : timeTicks(d, v, l)) {
    c.line(tick.x, l.bottom + 2, tick.x, l.bottom + 5, kWhite);
    const int w = 8 * static_cast<int>(tick.text.size());
    const int tx = std::clamp(tick.x - w / 2, 0, l.width - w);
    c.text(tx, l.bottom + 10, tick.text, kWhite);
  }
  // Where a segment starts (a time went back), the axis is broken: a gap between two strokes.
  for (const std::size_t first : segmentStartsInView(d, v)) {
    const int x = l.left + columnOf(v, l.columns(), d.rec.times[first]);
    c.line(x - 1, l.bottom + 1, x + 1, l.bottom + 1, 0);
    c.line(x - 4, l.bottom + 4, x - 2, l.bottom - 2, kWhite);
    c.line(x + 2, l.bottom + 4, x + 4, l.bottom - 2, kWhite);
  }
  // Where the offset changes within the view, the axis says so under its ticks: the offset
  // before at the left, each new one from its column on.
  const std::vector<OffsetSpan> changes = offsetChangesInView(d, v);
  if (changes.empty()) return;
  c.text(l.left, l.bottom + 19, offsetText(d.rec.offsetAt(sampleFrom(d.rec, v.from))), kGrey);
  for (const OffsetSpan& change : changes) {
    const int x = l.left + columnOf(v, l.columns(), d.rec.times[change.first]);
    c.line(x, l.bottom + 2, x, l.bottom + 26, kGrey);
    const std::string text = offsetText(change.minutes);
    c.text(std::clamp(x + 2, 0, l.width - 8 * static_cast<int>(text.size())), l.bottom + 19, text,
           kGrey);
  }
}

}  // namespace

void drawTraces(const ViewData& d, const ViewState& v, const YRange& r, const Layout& l, Canvas& c,
                int only) {
  const ViewRecording& rec = d.rec;
  const int columns = l.columns();
  const std::size_t n = rec.size();
  std::size_t first = sampleFrom(rec, v.from);
  // The column bounds in samples, each found once.
  std::vector<std::size_t> bounds(static_cast<std::size_t>(columns) + 1);
  bounds[0] = first;
  for (int x = 1; x <= columns; ++x) {
    // The first hundredth columnOf puts in column x (rounded up): a sample's dot then stands
    // where its lines end, also where a column is less than a hundredth wide.
    const std::int64_t spanned = v.span * x;
    const std::int64_t t = v.from + spanned / columns + (spanned % columns != 0 ? 1 : 0);
    bounds[static_cast<std::size_t>(x)] =
        std::max(bounds[static_cast<std::size_t>(x) - 1], rec.times.lowerBound(t));
  }
  // Where a segment starts the line breaks, as the axis does.
  const bool segmented = rec.index->segments() > 0;
  const auto joined = [&](std::size_t i) {  // samples i - 1 and i are one line
    return i > 0 && i < n && rec.times[i] - rec.times[i - 1] <= d.gapLimit &&
           (!segmented || rec.index->shiftAt(i) == rec.index->shiftAt(i - 1));
  };
  for (int ch = rec.channels - 1; ch >= 0; --ch) {
    if (!v.shown[static_cast<std::size_t>(ch)] || (only >= 0 && ch != only)) continue;
    const std::uint8_t colour = d.style.colours[static_cast<std::size_t>(ch)];
    const auto yAt = [&](std::size_t i) {
      const std::uint16_t q = rec.value(i, ch);
      return q == kNoValue ? -1 : yOfQuarters(l, r, q);
    };
    const auto join = [&](std::size_t i) {  // the line from sample i - 1 to sample i
      if (!joined(i)) return;
      const int y0 = yAt(i - 1), y1 = yAt(i);
      if (y0 < 0 || y1 < 0) return;
      c.line(l.left + columnOf(v, columns, rec.times[i - 1]), y0,
             l.left + columnOf(v, columns, rec.times[i]), y1, colour);
    };
    std::size_t last = n;
    for (int x = 0; x < columns; ++x) {
      const std::size_t a = bounds[static_cast<std::size_t>(x)];
      const std::size_t b = bounds[static_cast<std::size_t>(x) + 1];
      if (a >= b) continue;
      join(a);
      Extremes e;
      d.pyramid.extremes(rec, a, b, e);
      if (e.min[ch] <= e.max[ch])
        c.column(l.left + x, yOfQuarters(l, r, e.min[ch]), yOfQuarters(l, r, e.max[ch]), colour);
      last = b;
    }
    if (last < n) join(last);
    if (last == n && bounds[static_cast<std::size_t>(columns)] < n && first == bounds.back())
      join(first);  // a window between two samples
  }
}

std::string spanText(const ViewData& d, const ViewState& v) {
  const ViewRecording& rec = d.rec;
  std::string span = dateTimeText(rec.localAt(0)).substr(0, 19) + " - " +
                     dateTimeText(rec.localAt(rec.size() - 1)).substr(0, 19);
  if (rec.hasOffset) span += " " + offsetText(rec.offsetAt(sampleFrom(rec, v.from)));
  span += format("  %zu Messungen", rec.size());
  return span;
}

namespace {

void drawHeader(const ViewData& d, const ViewState& v, const Layout& l, Canvas& c) {
  const ViewRecording& rec = d.rec;
  int x = c.text(0, 4, "Meßobjekt: "_cp, kWhite);
  c.text(x, 4, d.style.objectName, kWhite);
  for (int ch = 0; ch < rec.channels; ++ch) {
    const int lx = l.width - 24 * (rec.channels - ch);
    const std::uint8_t colour = v.shown[static_cast<std::size_t>(ch)]
                                    ? d.style.colours[static_cast<std::size_t>(ch)]
                                    : kDark;
    c.text(lx, 4, format("K%d", ch + 1), colour);
  }
  c.text(0, 23, spanText(d, v), kGrey);
}

// A cursor's line behind the traces: a dot on every other row.
}  // namespace

void drawCursorLine(const Layout& l, int column, std::uint8_t colour, Canvas& c) {
  for (int y = l.top; y <= l.bottom; y += 2)
    c.set(l.left + column, y, colour);
}

namespace {

// A cursor's mark beside the plot, above its top: a small triangle pointing down.
void drawCursorMark(const Layout& l, int column, std::uint8_t colour, Canvas& c) {
  const int x = l.left + column;
  for (int k = 0; k < 4; ++k)
    c.line(x - 3 + k, l.top - 5 + k, x + 3 - k, l.top - 5 + k, colour);
}

}  // namespace

std::string valueText(std::uint16_t q) {
  return q == kNoValue ? std::string("-") : numberText(voltsOf(q), 4);
}

std::string differenceText(const ViewRecording& rec, std::size_t i, std::size_t j, int ch) {
  const std::uint16_t qa = rec.value(i, ch), qb = rec.value(j, ch);
  if (qa == kNoValue || qb == kNoValue) return std::string("-");
  return format("%+.4f", voltsOf(qb) - voltsOf(qa));
}

std::string readoutText(const ViewData& d, const ViewState& v, int columns) {
  std::string text;
  for (const std::string& piece : readoutPieces(d, v, columns))
    text += (text.empty() ? "" : " ") + piece;
  return text;
}

std::vector<std::string> readoutPieces(const ViewData& d, const ViewState& v, int columns) {
  const ViewRecording& rec = d.rec;
  const std::size_t i = cursorSample(d, v, columns);
  const auto local = [&](std::size_t k) { return rec.localAt(k); };
  // Where the offset changes within the view, each time says its own.
  const bool changing = !offsetChangesInView(d, v).empty();
  const auto zoneOf = [&](std::size_t k) {
    return changing ? " " + offsetText(rec.offsetAt(k)) : std::string();
  };
  if (!v.hasSecond()) {
    // The sample's own time; where the column holds many, which of them it is.
    std::vector<std::string> pieces{"Cursor " + dateTimeText(local(i)) + zoneOf(i) + " in " +
                                    d.style.unit};
    const std::size_t a = sampleFrom(rec, columnTime(v, columns, v.cursor));
    const std::size_t b = sampleFrom(rec, columnTime(v, columns, v.cursor + 1));
    if (b > a + 1 && i >= a && i < b) {
      pieces.back() += ",";
      pieces.push_back(format("Messung %zu von %zu der Spalte", i - a + 1, b - a));
    }
    return pieces;
  }
  const std::size_t j = std::min(v.second, rec.size() - 1);
  return {"A " + dateTimeText(local(i)) + zoneOf(i), "B " + dateTimeText(local(j)) + zoneOf(j),
          "dt " + durationText(rec.times[j] - rec.times[i])};
}

std::uint8_t channelColour(const ViewData& d, const ViewState& v, int ch) {
  return v.shown[static_cast<std::size_t>(ch)] ? d.style.colours[static_cast<std::size_t>(ch)]
                                               : kDark;
}

namespace {

// The values of the channels, 80 pixels apart in one row, or four to a row 160 pixels apart
// where more than four wrap: named "K1 " ... in the first block, the blocks under it aligned
// with its values. Returns the row after the block.
int drawValueRow(const ViewData& d, const ViewState& v, int y, bool named, Canvas& c,
                 const auto& textOf) {
  const int rows = valueRowsOf(d);
  const int perRow = rows == 1 ? 8 : 4;
  for (int ch = 0; ch < d.rec.channels; ++ch) {
    std::string text = textOf(ch);
    if (named) {
      text = format("K%d ", ch + 1) + text;
    } else if (text.size() < 9) {
      text.insert(0, 9 - text.size(), ' ');
    }
    c.text((640 / perRow) * (ch % perRow), y + 19 * (ch / perRow), text, channelColour(d, v, ch));
  }
  return y + 19 * rows;
}

void drawReadout(const ViewData& d, const ViewState& v, const Layout& l, Canvas& c) {
  const ViewRecording& rec = d.rec;
  const int columns = l.columns();
  const std::size_t i = cursorSample(d, v, columns);
  int y = l.bottom + 29;
  c.text(0, y, readoutText(d, v, columns), kWhite);
  if (!v.hasSecond()) {
    drawValueRow(d, v, y + 19, true, c, [&](int ch) { return valueText(rec.value(i, ch)); });
    return;
  }
  const std::size_t j = std::min(v.second, rec.size() - 1);
  y = drawValueRow(d, v, y + 19, true, c, [&](int ch) { return valueText(rec.value(i, ch)); });
  y = drawValueRow(d, v, y, false, c, [&](int ch) { return valueText(rec.value(j, ch)); });
  drawValueRow(d, v, y, false, c, [&](int ch) { return differenceText(rec, i, j, ch); });
}

// A panel over the plot: black, framed, its rows of text.
void drawPanel(int left, int right, int top, int bottom, const std::vector<std::string>& rows,
               Canvas& c) {
  c.fill(left, top, right, bottom, 0);
  c.line(left, top, right, top, kGrey);
  c.line(left, bottom, right, bottom, kGrey);
  c.line(left, top, left, bottom, kGrey);
  c.line(right, top, right, bottom, kGrey);
  int y = top + 4;
  for (const std::string& row : rows) {
    if (y + 8 > bottom - 2) break;
    c.text(left + 4, y, row, kWhite);
    y += 10;
  }
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::vector<std::string> helpRows() {
  std::vector<std::string> rows{"Tasten (eine Taste schlie\xe1t)"};
  rows.front() = "Tasten und Maus der Ansicht"_cp;
  for (const ViewCommand& k : viewCommands())
    rows.push_back(padded(std::string(k.keys), 11) + std::string(k.does));
  for (const ViewPointerAction& p : viewPointerActions())
    rows.push_back(padded(std::string(p.what), 20) + std::string(p.does));
  return rows;
}

std::string hms(std::int64_t t) {
  return format("%lld:%02d:%02d", static_cast<long long>(t / 360000),
                static_cast<int>(t / 6000 % 60), static_cast<int>(t / 100 % 60));
}

}  // namespace

std::vector<std::string> statisticsRows(const ViewData& d, const ViewState& v, int columns) {
  const ViewRecording& rec = d.rec;
  const SampleRange range = rangeOf(d, v, columns);
  std::vector<std::string> rows;
  if (range.end <= range.first) {
    rows.emplace_back("keine Messung im Bereich");
    return rows;
  }
  const auto local = [&](std::size_t k) { return rec.localAt(k); };
  rows.push_back(std::string(v.hasSecond() ? "Bereich A-B " : "Bereich der Ansicht ") +
                 dateTimeText(local(range.first)) + " - " +
                 dateTimeText(local(range.end - 1)).substr(11));
  rows.push_back(format("%zu Messungen in ", range.end - range.first) + d.style.unit + ", " +
                 durationText(rec.times[range.end - 1] - rec.times[range.first]));
  const std::vector<ChannelStatistics> stats = rangeStatistics(d, range);
  rows.push_back("K  Minimum Maximum  Mittel     RMS   Volt/h   >oben   <unten");
  for (int ch = 0; ch < rec.channels; ++ch) {
    if (!v.shown[static_cast<std::size_t>(ch)]) continue;
    const ChannelStatistics& s = stats[static_cast<std::size_t>(ch)];
    if (!s.any) {
      rows.push_back(format("K%d -", ch + 1));
      continue;
    }
    rows.push_back(format("K%d %8.4f%8.4f%8.4f%8.4f", ch + 1, s.min, s.max, s.mean, s.rms) +
                   (s.hasSlope ? format("%+9.4f", s.slope) : std::string("        -")) +
                   format(" %7s %8s", hms(s.above).c_str(), hms(s.below).c_str()));
  }
  return rows;
}

// The fixed positions matter: the header keeps the first 19 characters, and the cursor line drops
// the first 11 to leave the time of day.
std::string dateTimeText(std::int64_t t) {
  const Civil c = civilOf(t);
  return format("%02d.%02d.%04d %02d:%02d:%02d.%02d", c.day, c.month, c.year, c.hour, c.minute,
                c.second, c.cents);
}

std::string keyLine() {
  std::string line;
  for (const ViewCommand& k : viewCommands()) {
    if (k.lineKeys.empty()) continue;
    if (!line.empty()) line += " ";
    line += k.lineKeys;
    if (!k.lineDoes.empty()) line += " " + std::string(k.lineDoes);
  }
  return line;
}

std::vector<TimeTick> timeTicks(const ViewData& d, const ViewState& v, const Layout& l) {
  const int columns = l.columns();
  const int offset = d.rec.offsetAt(sampleFrom(d.rec, v.from));
  const std::int64_t shift = std::int64_t{offset} * 6000;
  const TimeStep* step = &kTimeSteps[std::size(kTimeSteps) - 1];
  for (const TimeStep& s : kTimeSteps) {
    const int width = tickWidth(s.kind);
    if (s.hundredths * columns >= v.span * (width * l.charWidth + 2 * l.charWidth)) {
      step = &s;
      break;
    }
  }
  std::vector<TimeTick> ticks;
  // Each segment in the view has ticks of its own times, from its start to the next one's.
  std::vector<std::int64_t> pieces{v.from};
  for (const std::size_t first : segmentStartsInView(d, v))
    pieces.push_back(d.rec.times[first]);
  pieces.push_back(v.from + v.span);
  for (std::size_t p = 0; p + 1 < pieces.size(); ++p) {
    const std::int64_t pieceShift =
        p == 0 ? shift : -d.rec.labelShiftAt(sampleFrom(d.rec, pieces[p]));
    const std::int64_t localFrom = pieces[p] + pieceShift;
    const std::int64_t localTo = pieces[p + 1] + pieceShift;
    for (std::int64_t tick = firstTick(*step, localFrom); tick < localTo;
         tick = nextTick(*step, tick)) {
      const int x = l.left + columnOf(v, columns, tick - pieceShift);
      if (x > l.right) break;
      // Named in the offset in effect at the tick, which may change within the view.
      const std::int64_t at = tick - pieceShift;
      const std::int64_t named = at - d.rec.labelShiftAt(sampleNear(d.rec, at));
      // Midnight is named by its date (a step of months by its month or year).
      const bool midnight = named % kDay == 0 && step->months == 0;
      TimeTick labelled{x, tickText(civilOf(named), midnight ? 3 : step->kind)};
      // A segment's first tick goes before the last one of the segment before where their
      // texts would stand over each other.
      if (p > 0 && !ticks.empty() &&
          x - ticks.back().x <
              l.charWidth / 2 * static_cast<int>(ticks.back().text.size() + labelled.text.size()) +
                  l.charWidth)
        ticks.pop_back();
      ticks.push_back(std::move(labelled));
    }
  }
  return ticks;
}

void drawView(const ViewData& d, const ViewState& v, Canvas& c) {
  const Layout l = layoutOf(c.width, c.height, readoutRowsOf(d, v));
  const YRange r = yRangeOf(d, v);
  const int columns = l.columns();
  c.clear(0);
  drawHeader(d, v, l, c);
  drawYAxis(d, r, l, c);
  drawTimeAxis(d, v, l, c);
  // The cursors behind the traces, their marks beside the plot; the warn lines in front,
  // dashed, so that a band over them leaves both seen.
  const int second =
      v.hasSecond() ? columnOf(v, columns, d.rec.times[std::min(v.second, d.rec.size() - 1)]) : -1;
  const bool secondInView = v.hasSecond() && second >= 0 && second < columns;
  if (secondInView) drawCursorLine(l, second, kDark, c);
  drawCursorLine(l, v.cursor, kGrey, c);
  if (r.zoomed) {
    c.clipTop = l.top;
    c.clipBottom = l.bottom;
  }
  drawTraces(d, v, r, l, c);
  c.clipTop = 0;
  c.clipBottom = 1 << 30;
  for (const double level : {d.style.warnMin, d.style.warnMax}) {
    if (level < r.bottom || level > r.top) continue;
    const int y = yOf(l, r, level);
    for (int x = l.left; x <= l.right; ++x)
      if ((x - l.left) % 6 < 4) c.set(x, y, d.style.warnColour);
  }
  if (secondInView) drawCursorMark(l, second, kGrey, c);
  // After a jump to an excursion the cursor's mark has the warn colour.
  const bool excursion = v.pinned < d.rec.size() && v.atExcursion;
  drawCursorMark(l, v.cursor, excursion ? kRed : kWhite, c);
  drawReadout(d, v, l, c);
  if (v.panel == ViewState::Panel::Help)
    drawPanel(0, l.width - 1, 40, l.height - 24, helpRows(), c);
  if (v.panel == ViewState::Panel::Statistics)
    drawPanel(l.left, l.right, l.top, l.bottom, statisticsRows(d, v, columns), c);
  if (v.typing) {
    c.text(0, l.height - 33, "Zeit (HH:MM[:SS] oder TT.MM.JJJJ HH:MM[:SS]): " + v.typed + "_",
           kWhite);
  } else if (!v.message.empty()) {
    c.text(0, l.height - 33, v.message, kWhite);
  }
  int x = 0;
  for (const ViewCommand& k : viewCommands()) {
    if (k.lineKeys.empty()) continue;
    if (x > 0) x += 8;
    x = c.text(x, l.height - 13, k.lineKeys, kRed);
    if (!k.lineDoes.empty()) x = c.text(x + 8, l.height - 13, k.lineDoes, kWhite);
  }
}

}  // namespace app::view
