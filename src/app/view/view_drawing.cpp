// The view's picture, drawn column by column from the pyramid so that no sample is lost.
#include "app/view/view_drawing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/view/excursions.h"
#include "platform/cp437.h"
#include "platform/font8x8.h"

using platform::operator""_cp;

namespace app::view {

namespace {

constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kGrey = 7;
constexpr std::uint8_t kDark = 8;
constexpr std::uint8_t kRed = 12;
constexpr std::int64_t kDay = 8640000;

struct Civil {
  int year, month, day, hour, minute, second, cents;
};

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

std::string format(const char* pattern, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

std::string offsetText(int minutes) {
  const int a = std::abs(minutes);
  return format("UTC%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
}

// A tick step of the time axis and how its labels read.
struct TimeStep {
  std::int64_t hundredths;
  int kind;  // 0 "SS.cc", 1 "HH:MM:SS", 2 "HH:MM", 3 "TT.MM."
};

constexpr TimeStep kTimeSteps[] = {
    {1, 0},          {2, 0},        {5, 0},         {10, 0},        {20, 0},        {50, 0},
    {100, 1},        {200, 1},      {500, 1},       {1000, 1},      {1500, 1},      {3000, 1},
    {6000, 2},       {12000, 2},    {30000, 2},     {60000, 2},     {90000, 2},     {180000, 2},
    {360000, 2},     {720000, 2},   {1080000, 2},   {2160000, 2},   {4320000, 2},   {kDay, 3},
    {2 * kDay, 3},   {7 * kDay, 3}, {14 * kDay, 3}, {28 * kDay, 3}, {56 * kDay, 3}, {112 * kDay, 3},
    {364 * kDay, 3},
};

std::string tickText(const Civil& c, int kind) {
  switch (kind) {
    case 0:
      return format("%02d:%02d.%02d", c.minute, c.second, c.cents);
    case 1:
      return format("%02d:%02d:%02d", c.hour, c.minute, c.second);
    case 2:
      return format("%02d:%02d", c.hour, c.minute);
    default:
      return format("%02d.%02d.", c.day, c.month);
  }
}

int yOf(const Layout& l, const ViewStyle& s, double volts) {
  const double f = volts / s.yMax;
  const int y = l.bottom - static_cast<int>(std::lround(f * (l.bottom - l.top)));
  return std::clamp(y, l.top, l.bottom);
}

int yOfQuarters(const Layout& l, const ViewStyle& s, std::uint16_t q) {
  return yOf(l, s, voltsOf(q));
}

std::string numberText(double v, int decimals) {
  return format("%.*f", decimals, v);
}

void drawYAxis(const ViewData& d, const Layout& l, Canvas& c) {
  const ViewStyle& s = d.style;
  c.line(l.left - 1, l.top, l.left - 1, l.bottom, kWhite);
  c.text(0, 42, s.yLabel, kWhite);
  // Marks at 1, 2 or 5 times a power of ten, four to ten of them.
  double step = std::pow(10.0, std::floor(std::log10(s.yMax)));
  for (const double f : {0.1, 0.2, 0.5, 1.0}) {
    if (s.yMax / (step * f) <= 10.0) {
      step *= f;
      break;
    }
  }
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  for (int k = 0; k * step <= s.yMax * (1 + 1e-9); ++k) {
    const int y = yOf(l, s, k * step);
    c.line(l.left - 5, y, l.left - 2, y, kWhite);
    const std::string text = numberText(k * step, decimals);
    c.text(l.left - 7 - 8 * static_cast<int>(text.size()), y - 3, text, kWhite);
  }
}

void drawTimeAxis(const ViewData& d, const ViewState& v, const Layout& l, Canvas& c) {
  const int columns = l.columns();
  c.line(l.left - 1, l.bottom + 1, l.right, l.bottom + 1, kWhite);
  const int offset = d.rec.offsetAt(sampleFrom(d.rec, v.from));
  const std::int64_t shift = std::int64_t{offset} * 6000;
  const TimeStep* step = &kTimeSteps[std::size(kTimeSteps) - 1];
  for (const TimeStep& s : kTimeSteps) {
    const int width = s.kind == 0 ? 8 : s.kind == 1 ? 8 : 6;
    if (s.hundredths * columns >= v.span * (width * 8 + 16)) {
      step = &s;
      break;
    }
  }
  const std::int64_t localFrom = v.from + shift;
  std::int64_t tick = localFrom / step->hundredths * step->hundredths;
  if (tick < localFrom) tick += step->hundredths;
  for (; tick < localFrom + v.span; tick += step->hundredths) {
    const int x = l.left + columnOf(v, columns, tick - shift);
    if (x > l.right) break;
    c.line(x, l.bottom + 2, x, l.bottom + 5, kWhite);
    const Civil civil = civilOf(tick);
    // Midnight is named by its date.
    const bool midnight = tick % kDay == 0;
    const std::string text = tickText(civil, midnight ? 3 : step->kind);
    const int w = 8 * static_cast<int>(text.size());
    const int tx = std::clamp(x - w / 2, 0, l.width - w);
    c.text(tx, l.bottom + 10, text, kWhite);
  }
}

void drawTraces(const ViewData& d, const ViewState& v, const Layout& l, Canvas& c) {
  const ViewRecording& rec = d.rec;
  const int columns = l.columns();
  const std::size_t n = rec.size();
  std::size_t first = sampleFrom(rec, v.from);
  // The column bounds in samples, each found once.
  std::vector<std::size_t> bounds(static_cast<std::size_t>(columns) + 1);
  bounds[0] = first;
  for (int x = 1; x <= columns; ++x) {
    const std::int64_t t = columnTime(v, columns, x);
    bounds[static_cast<std::size_t>(x)] =
        std::max(bounds[static_cast<std::size_t>(x) - 1], rec.times.lowerBound(t));
  }
  const auto joined = [&](std::size_t i) {  // samples i - 1 and i are one line
    return i > 0 && i < n && rec.times[i] - rec.times[i - 1] <= d.gapLimit;
  };
  for (int ch = rec.channels - 1; ch >= 0; --ch) {
    if (!v.shown[static_cast<std::size_t>(ch)]) continue;
    const std::uint8_t colour = d.style.colours[static_cast<std::size_t>(ch)];
    const auto yAt = [&](std::size_t i) {
      const std::uint16_t q = rec.value(i, ch);
      return q == kNoValue ? -1 : yOfQuarters(l, d.style, q);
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
        c.column(l.left + x, yOfQuarters(l, d.style, e.min[ch]), yOfQuarters(l, d.style, e.max[ch]),
                 colour);
      last = b;
    }
    if (last < n) join(last);
    if (last == n && bounds[static_cast<std::size_t>(columns)] < n && first == bounds.back())
      join(first);  // a window between two samples
  }
}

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
  const std::int64_t a = rec.times.front(), b = rec.times.back();
  std::string span =
      dateTimeText(a + std::int64_t{rec.offsetAt(0)} * 6000).substr(0, 19) + " - " +
      dateTimeText(b + std::int64_t{rec.offsetAt(rec.size() - 1)} * 6000).substr(0, 19);
  if (rec.hasOffset) span += " " + offsetText(rec.offsetAt(sampleFrom(rec, v.from)));
  span += format("  %zu Messungen", rec.size());
  c.text(0, 23, span, kGrey);
}

void drawCursor(const ViewData& d, const ViewState& v, const Layout& l, Canvas& c) {
  const ViewRecording& rec = d.rec;
  const int columns = l.columns();
  const int x = l.left + v.cursor;
  for (int y = l.top; y <= l.bottom; y += 2)
    c.set(x, y, kGrey);
  const std::int64_t t = columnTime(v, columns, v.cursor);
  const std::int64_t te = columnTime(v, columns, v.cursor + 1);
  const std::size_t i = v.pinned < rec.size() ? v.pinned : sampleNear(rec, t + (te - t) / 2);
  const std::int64_t shift = std::int64_t{rec.offsetAt(i)} * 6000;
  std::string line = "Cursor " + dateTimeText(t + shift);
  const std::int64_t ts = rec.times[i];
  // The values are the sample's in the cursor's column or the one nearest to it.
  line += "  Messung " + dateTimeText(ts + shift).substr(11) + " in " + d.style.unit;
  c.text(0, l.height - 71, line, kWhite);
  int vx = 0;
  for (int ch = 0; ch < rec.channels; ++ch) {
    const std::uint16_t q = rec.value(i, ch);
    const std::string text =
        format("K%d ", ch + 1) + (q == kNoValue ? std::string("-") : numberText(voltsOf(q), 4));
    const std::uint8_t colour = v.shown[static_cast<std::size_t>(ch)]
                                    ? d.style.colours[static_cast<std::size_t>(ch)]
                                    : kDark;
    c.text(vx, l.height - 52, text, colour);
    vx += 80;
  }
}

}  // namespace

std::string dateTimeText(std::int64_t t) {
  const Civil c = civilOf(t);
  return format("%02d.%02d.%04d %02d:%02d:%02d.%02d", c.day, c.month, c.year, c.hour, c.minute,
                c.second, c.cents);
}

namespace {

// The key line's parts: the keys (red, as the system's menus show their command letters) and
// what they do. ← → ↑ ↓ are CP437 27, 26, 24, 25.
struct KeyPart {
  const char* keys;
  const char* does;
};
constexpr KeyPart kKeyParts[] = {
    {"\x1b\x1a", "1/10"},
    {"Bild\x18\x19", "Seite"},
    {"+-", "Zoom"},
    {",.", "Cursor"},
    {"Pos1/Ende", ""},
    {"n/v", "Warnung"},
    {"1-8", "Kanal"},
    {"b", "Bild"},
    {"q", ""},
};

}  // namespace

std::string keyLine() {
  std::string line;
  for (const KeyPart& p : kKeyParts) {
    if (!line.empty()) line += " ";
    line += p.keys;
    if (*p.does) line += std::string(" ") + p.does;
  }
  return line;
}

void drawView(const ViewData& d, const ViewState& v, Canvas& c) {
  const Layout l = layoutOf(c.width, c.height);
  c.clear(0);
  drawHeader(d, v, l, c);
  drawYAxis(d, l, c);
  c.line(l.left, yOf(l, d.style, d.style.warnMin), l.right, yOf(l, d.style, d.style.warnMin),
         d.style.warnColour);
  c.line(l.left, yOf(l, d.style, d.style.warnMax), l.right, yOf(l, d.style, d.style.warnMax),
         d.style.warnColour);
  drawTraces(d, v, l, c);
  drawTimeAxis(d, v, l, c);
  drawCursor(d, v, l, c);
  if (!v.message.empty()) c.text(0, l.height - 33, v.message, kWhite);
  int x = 0;
  for (const KeyPart& p : kKeyParts) {
    if (x > 0) x += 8;
    x = c.text(x, l.height - 13, p.keys, kRed);
    if (*p.does) x = c.text(x + 8, l.height - 13, p.does, kWhite);
  }
}

}  // namespace app::view
