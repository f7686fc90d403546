// The keys of the viewer: the table, and what each of its actions does to the view.
#include "app/view/view_keys.h"

#include <algorithm>
#include <cmath>

#include "app/view/excursions.h"
#include "app/view/time_text.h"
#include "platform/cp437.h"
#include "platform/dos_keys.h"

using platform::operator""_cp;

namespace app::view {

namespace {

namespace scan = platform::scan;
using A = ViewAction;

constexpr ViewKeyCode ch(char c) {
  return {false, static_cast<std::uint8_t>(c)};
}
constexpr ViewKeyCode ext(std::uint8_t code) {
  return {true, code};
}

constexpr ViewCommand kCommands[] = {
    {A::PanBack,
     {ext(scan::kLeft)},
     "\x1b"_cp,
     "Ansicht um ein Zehntel zurück"_cp,
     "\x1b\x1a",
     "",
     "←",
     "move the view back by a tenth"},
    {A::PanOn,
     {ext(scan::kRight)},
     "\x1a"_cp,
     "Ansicht um ein Zehntel weiter"_cp,
     "",
     "",
     "→",
     "move the view on by a tenth"},
    {A::ColumnBack,
     {ext(scan::kCtrlLeft)},
     "Strg-\x1b"_cp,
     "Ansicht um eine Spalte zurück"_cp,
     "",
     "",
     "Ctrl-←",
     "move the view back by a pixel column"},
    {A::ColumnOn,
     {ext(scan::kCtrlRight)},
     "Strg-\x1a"_cp,
     "Ansicht um eine Spalte weiter"_cp,
     "",
     "",
     "Ctrl-→",
     "move the view on by a pixel column"},
    {A::PageBack,
     {ext(scan::kPageUp)},
     "Bild\x18"_cp,
     "Ansicht um eine Seite zurück"_cp,
     "Bild\x18\x19",
     "",
     "Bild↑ (PgUp)",
     "move the view back by a page"},
    {A::PageOn,
     {ext(scan::kPageDown)},
     "Bild\x19"_cp,
     "Ansicht um eine Seite weiter"_cp,
     "",
     "",
     "Bild↓ (PgDn)",
     "move the view on by a page"},
    {A::ZoomIn,
     {ch('+'), ext(scan::kUp)},
     "+ \x18"_cp,
     "Zeit vergrößern um den Cursor"_cp,
     "+-",
     "Zoom",
     "+, ↑",
     "zoom in around the cursor (down to one second across)"},
    {A::ZoomOut,
     {ch('-'), ext(scan::kDown)},
     "- \x19"_cp,
     "Zeit verkleinern um den Cursor"_cp,
     "",
     "",
     "-, ↓",
     "zoom out around the cursor (out to the whole recording)"},
    {A::CursorBack,
     {ch(',')},
     ","_cp,
     "Cursor eine Spalte zurück"_cp,
     ",.",
     "Cursor",
     ",",
     "move the cursor back by a pixel column"},
    {A::CursorOn,
     {ch('.')},
     "."_cp,
     "Cursor eine Spalte weiter"_cp,
     "",
     "",
     ".",
     "move the cursor on by a pixel column"},
    {A::SetSecond,
     {ch('m'), ch('M')},
     "m"_cp,
     "zweiten Cursor auf den Cursor setzen"_cp,
     "m",
     "2.Cursor",
     "m",
     "put the second cursor where the cursor is (dt, dV, the range)"},
    {A::ClearSecond,
     {ext(scan::kDelete)},
     "Entf"_cp,
     "zweiten Cursor entfernen"_cp,
     "",
     "",
     "Entf (Del)",
     "remove the second cursor"},
    {A::Start,
     {ext(scan::kHome)},
     "Pos1"_cp,
     "Anfang der Aufzeichnung"_cp,
     "",
     "",
     "Pos1 (Home)",
     "the start of the recording"},
    {A::End,
     {ext(scan::kEnd)},
     "Ende"_cp,
     "Ende der Aufzeichnung"_cp,
     "",
     "",
     "Ende (End)",
     "the end of the recording"},
    {A::NextExcursion,
     {ch('n'), ch('N')},
     "n"_cp,
     "nächste Warnung (außerhalb der Warnpegel)"_cp,
     "n/v",
     "Warnung",
     "n",
     "the next excursion outside the warn levels (of the channels shown)"},
    {A::PreviousExcursion,
     {ch('v'), ch('V')},
     "v"_cp,
     "vorige Warnung"_cp,
     "",
     "",
     "v",
     "the previous excursion"},
    {A::NextRun,
     {ch('\t')},
     "Tab"_cp,
     "Anfang des nächsten Laufs"_cp,
     "",
     "",
     "Tab",
     "the start of the next run"},
    {A::PreviousRun,
     {ext(scan::kShiftTab)},
     "Umsch-Tab"_cp,
     "Anfang dieses oder des vorigen Laufs"_cp,
     "",
     "",
     "Shift-Tab",
     "the start of this run, or of the one before"},
    {A::JumpToTime,
     {ch('g'), ch('G')},
     "g"_cp,
     "gehe zu HH:MM[:SS] oder TT.MM.JJJJ HH:MM[:SS]"_cp,
     "",
     "",
     "g",
     "go to a time: HH:MM[:SS] or DD.MM.YYYY HH:MM[:SS], Enter (Esc: back)"},
    {A::YZoomIn,
     {ch('*')},
     "*"_cp,
     "Y vergrößern um den Wert am Cursor"_cp,
     "",
     "",
     "*",
     "zoom the Y axis in around the cursor's value (first channel shown)"},
    {A::YZoomOut,
     {ch('/')},
     "/"_cp,
     "Y verkleinern um den Wert am Cursor"_cp,
     "",
     "",
     "/",
     "zoom the Y axis out around the cursor's value"},
    {A::YAutoscale,
     {ch('a'), ch('A')},
     "a"_cp,
     "Y an die sichtbaren Werte anpassen"_cp,
     "",
     "",
     "a",
     "fit the Y axis to the values in view"},
    {A::YSettings,
     {ch('r'), ch('R')},
     "r"_cp,
     "Y wie in den Einstellungen"_cp,
     "",
     "",
     "r",
     "the Y axis of the settings again"},
    {A::Statistics,
     {ch('s'), ch('S')},
     "s"_cp,
     "Statistik zwischen den Cursorn (sonst der Ansicht)"_cp,
     "",
     "",
     "s",
     "statistics of the range between the cursors (or of the view): min, max, mean, RMS, "
     "slope, time beyond the warn levels"},
    {A::Channel,
     {},
     "1-8"_cp,
     "Kanal zeigen oder verbergen"_cp,
     "",
     "",
     "1 … 8",
     "show or hide a channel"},
    {A::Picture,
     {ch('b'), ch('B')},
     "b"_cp,
     "Bild der Ansicht als NAME.ansicht-N.png"_cp,
     "",
     "",
     "b",
     "write the view as `NAME.ansicht-N.png` beside the recording"},
    {A::ExportRange,
     {ch('c'), ch('C')},
     "c"_cp,
     "Bereich als NAME.bereich-N.csv (mit .opt)"_cp,
     "",
     "",
     "c",
     "write the range as a recording `NAME.bereich-N.csv` with its `.opt` beside the recording"},
    {A::Help,
     {ch('?'), ext(scan::kF1)},
     "? F1"_cp,
     "diese Hilfe (eine Taste schließt sie)"_cp,
     "?",
     "Hilfe",
     "?, F1",
     "this help (any key closes it)"},
    {A::Quit,
     {ch('q'), ch('Q'), ch(platform::key::kEsc), ext(scan::altLetter('x'))},
     "q Esc Alt-X"_cp,
     "Ende"_cp,
     "q",
     "",
     "q, Esc, Alt-X",
     "end the viewer"},
};

constexpr ViewPointerAction kPointer[] = {
    {"Klick"_cp, "Cursor an die Stelle"_cp, "click", "put the cursor there"},
    {"Umsch-Klick, rechts"_cp, "zweiten Cursor an die Stelle"_cp, "Shift-click, right button",
     "put the second cursor there"},
    {"Rad"_cp, "Zeit vergrößern/verkleinern um den Zeiger"_cp, "wheel",
     "zoom in and out around the pointer"},
    {"Ziehen"_cp, "Ansicht verschieben"_cp, "drag", "move the view"},
};

// Turns one key into a change of the view state and tells the caller what to do next. applyKey
// takes off the pin and the message before it looks at the key; zooming, toggling a channel,
// exporting, an unknown key and a search without result put the pin back. The pin is the exact
// sample a warning jump landed on, so a further jump goes on from there rather than from the
// cursor's column, which may hold many samples.
void jumpTo(const ViewData& d, ViewState& v, int columns, std::size_t sample) {
  bringIntoView(d, v, columns, d.rec.times[sample]);
  v.pinned = sample;
}

// The samples of the cursor's column: the first and the one after the last.
std::size_t columnFirst(const ViewData& d, const ViewState& v, int columns) {
  return sampleFrom(d.rec, columnTime(v, columns, v.cursor));
}
// Equals columnFirst when the column holds no sample.
std::size_t columnEnd(const ViewData& d, const ViewState& v, int columns) {
  return sampleFrom(d.rec, columnTime(v, columns, v.cursor + 1));
}

// The Y axis's narrowest span: a few of the converter's steps.
constexpr double kNarrowestY = 0.01;

void setY(ViewState& v, double bottom, double top) {
  if (top - bottom < kNarrowestY) {
    const double mid = (top + bottom) / 2;
    bottom = mid - kNarrowestY / 2;
    top = mid + kNarrowestY / 2;
  }
  v.yBottom = bottom;
  v.yTop = top;
}

// The value the Y zoom stays around: the first shown channel's at the cursor, else the middle.
double yCentre(const ViewData& d, const ViewState& v, int columns) {
  const YRange y = yRangeOf(d, v);
  const std::size_t i = cursorSample(d, v, columns);
  for (int c = 0; c < d.rec.channels; ++c) {
    const std::uint16_t q = d.rec.value(i, c);
    if (v.shown[static_cast<std::size_t>(c)] && q != kNoValue)
      return std::clamp(voltsOf(q), y.bottom, y.top);
  }
  return (y.bottom + y.top) / 2;
}

void zoomY(const ViewData& d, ViewState& v, int columns, bool in) {
  const YRange y = yRangeOf(d, v);
  const double c = yCentre(d, v, columns);
  const double f = in ? 0.5 : 2.0;
  setY(v, c - (c - y.bottom) * f, c + (y.top - c) * f);
}

void autoscale(const ViewData& d, ViewState& v) {
  const std::size_t a = sampleFrom(d.rec, v.from), b = sampleFrom(d.rec, v.from + v.span);
  Extremes e;
  d.pyramid.extremes(d.rec, a, b, e);
  std::uint16_t lo = 0xFFFF, hi = 0;
  for (int c = 0; c < d.rec.channels; ++c) {
    if (!v.shown[static_cast<std::size_t>(c)] || e.min[c] > e.max[c]) continue;
    lo = std::min(lo, e.min[c]);
    hi = std::max(hi, e.max[c]);
  }
  if (lo > hi) return;
  const double bottom = voltsOf(lo), top = voltsOf(hi);
  const double margin = std::max((top - bottom) * 0.05, kNarrowestY / 2);
  setY(v, bottom - margin, top + margin);
}

std::size_t nextRunStart(const ViewRecording& rec, std::size_t after) {
  const std::vector<std::size_t> starts = runStartsOf(rec, true);
  const auto it = std::upper_bound(starts.begin(), starts.end(), after);
  return it == starts.end() ? rec.size() : *it;
}

// The last run start before or at `at` ... strictly before `at` when `at` is one.
std::size_t previousRunStart(const ViewRecording& rec, std::size_t at) {
  const std::vector<std::size_t> starts = runStartsOf(rec, true);
  const auto it = std::lower_bound(starts.begin(), starts.end(), at);
  return it == starts.begin() ? 0 : *std::prev(it);
}

KeyResult typeKey(const ViewData& d, ViewState& v, int columns, bool extended, std::uint8_t code) {
  if (extended) return KeyResult::Ignored;
  switch (code) {
    case platform::key::kEsc:
      v.typing = false;
      v.typed.clear();
      return KeyResult::Moved;
    case platform::key::kBackspace:
      if (!v.typed.empty()) v.typed.pop_back();
      return KeyResult::Moved;
    case platform::key::kEnter: {
      v.typing = false;
      std::int64_t t = 0;
      const std::size_t here = cursorSample(d, v, columns);
      if (!readJumpTime(d, d.rec.times[here], v.typed, t)) {
        v.message = "keine Zeit: "_cp;
        v.message += v.typed;
      } else if (t < d.rec.times.front() || t > d.rec.times.back()) {
        v.message = "Zeit außerhalb der Aufzeichnung: "_cp;
        v.message += v.typed;
      } else {
        jumpTo(d, v, columns, sampleNear(d.rec, t));
      }
      v.typed.clear();
      return KeyResult::Moved;
    }
    default:
      if (((code >= '0' && code <= '9') || code == ':' || code == '.' || code == ' ') &&
          v.typed.size() < 19) {
        v.typed += static_cast<char>(code);
        return KeyResult::Moved;
      }
      return KeyResult::Ignored;
  }
}

}  // namespace

const ViewCommand* commandOf(bool extended, std::uint8_t code) {
  if (!extended && code >= '1' && code <= '8') {
    for (const ViewCommand& c : kCommands)
      if (c.action == A::Channel) return &c;
  }
  for (const ViewCommand& c : kCommands) {
    for (const ViewKeyCode& k : c.codes) {
      if (k.code != 0 && k.extended == extended && k.code == code) return &c;
    }
  }
  return nullptr;
}

std::span<const ViewCommand> viewCommands() {
  return kCommands;
}

std::span<const ViewPointerAction> viewPointerActions() {
  return kPointer;
}

bool readJumpTime(const ViewData& d, std::int64_t around, std::string_view s, std::int64_t& out) {
  constexpr std::int64_t kDay = kHundredthsPerDay;
  // From the axis's time to the lines' own (offset and segment) around the cursor.
  const std::int64_t shift = -d.rec.labelShiftAt(sampleNear(d.rec, around));
  std::int64_t time = 0;
  if (s.size() >= 16 && s[2] == '.' && s[5] == '.' && s[10] == ' ') {
    int day = 0, month = 0, year = 0;
    std::int64_t start = 0;
    if (!readDigits(s, 0, 2, day) || !readDigits(s, 3, 2, month) || !readDigits(s, 6, 4, year) ||
        !readTimeOfDay(s.substr(11), time) || !readDay(year, month, day, start))
      return false;
    out = timeOfLocal(d.rec, start + time);
    return true;
  }
  if (!readTimeOfDay(s, time)) return false;
  // On the cursor's day; where that is outside the recording, on the first day at or after its
  // start that has the time.
  const std::int64_t local = around + shift;
  std::int64_t day = (local >= 0 ? local : local - kDay + 1) / kDay * kDay;
  // In the offset of the time's own hour (after a change to winter time, say).
  out = timeOfLocal(d.rec, day + time);
  if (out < d.rec.times.front() || out > d.rec.times.back()) {
    const std::int64_t first = d.rec.localAt(0);
    day = first / kDay * kDay;
    if (day + time < first) day += kDay;
    out = timeOfLocal(d.rec, day + time);
  }
  return true;
}

void clickAt(const ViewData& d, ViewState& v, int columns, int column, bool second) {
  column = std::clamp(column, 0, columns - 1);
  v.message.clear();
  if (second) {
    ViewState at = v;
    at.cursor = column;
    at.pinned = static_cast<std::size_t>(-1);
    v.second = cursorSample(d, at, columns);
    return;
  }
  v.pinned = static_cast<std::size_t>(-1);
  v.cursor = column;
}

void wheelAt(const ViewData& d, ViewState& v, int columns, int column, bool in) {
  column = std::clamp(column, 0, columns - 1);
  // The time under the pointer stays under it; the cursor keeps its time where it stays in
  // view.
  const std::size_t cursorAt = cursorSample(d, v, columns);
  const std::int64_t t = columnTime(v, columns, column);
  v.span = std::max(in ? v.span / 2 : v.span * 2, kNarrowestSpan);
  v.from = t - static_cast<std::int64_t>(v.span * column / columns);
  keepInRecording(d, v);
  const std::int64_t ct = d.rec.times[cursorAt];
  if (ct >= v.from && ct < v.from + v.span) {
    v.cursor = std::clamp(columnOf(v, columns, ct), 0, columns - 1);
    v.pinned = cursorAt;
  } else {
    v.pinned = static_cast<std::size_t>(-1);
  }
}

void dragBy(const ViewData& d, ViewState& v, int columns, int dragged) {
  if (dragged == 0) return;
  pan(d, v, columns, -dragged, columns);
}

namespace {

KeyResult applyCommand(const ViewData& d, ViewState& v, int columns, bool extended,
                       std::uint8_t code);

}  // namespace

bool applyPointer(const ViewData& d, ViewState& v, const Layout& layout,
                  const platform::PointerEvent& e, PointerDrag& drag) {
  using Kind = platform::PointerEvent::Kind;
  if (v.typing) return false;
  const int columns = layout.columns();
  const int column = e.x - layout.left;
  if (v.panel == ViewState::Panel::Help && e.kind == Kind::Press) {
    v.panel = ViewState::Panel::None;
    return true;
  }
  switch (e.kind) {
    case Kind::Press:
      v.atExcursion = false;
      if (e.right || e.shift) {
        clickAt(d, v, columns, column, true);
        return true;
      }
      clickAt(d, v, columns, column, false);
      drag.held = true;
      drag.lastX = e.x;
      return true;
    case Kind::Drag: {
      if (!drag.held || e.x == drag.lastX) return false;
      dragBy(d, v, columns, e.x - drag.lastX);
      drag.lastX = e.x;
      return true;
    }
    case Kind::Release:
      drag.held = false;
      return false;
    case Kind::WheelUp:
    case Kind::WheelDown:
      wheelAt(d, v, columns, column, e.kind == Kind::WheelUp);
      return true;
  }
  return false;
}

KeyResult applyKey(const ViewData& d, ViewState& v, int columns, bool extended, std::uint8_t code) {
  // The excursion's mark stays while the cursor stays on it.
  const std::size_t pinned = v.pinned;
  const bool atExcursion = v.atExcursion;
  v.atExcursion = false;
  const KeyResult result = applyCommand(d, v, columns, extended, code);
  if (!v.atExcursion) v.atExcursion = atExcursion && v.pinned == pinned && pinned < d.rec.size();
  return result;
}

namespace {

KeyResult applyCommand(const ViewData& d, ViewState& v, int columns, bool extended,
                       std::uint8_t code) {
  if (v.typing) return typeKey(d, v, columns, extended, code);
  // A panel over the plot closes with any key; the keys' own panel takes nothing else.
  if (v.panel == ViewState::Panel::Help) {
    v.panel = ViewState::Panel::None;
    return KeyResult::Moved;
  }
  const ViewCommand* command = commandOf(extended, code);
  if (command == nullptr) return KeyResult::Ignored;
  const std::size_t pinned = v.pinned;
  v.pinned = static_cast<std::size_t>(-1);
  v.message.clear();
  switch (command->action) {
    case A::PanBack:
    case A::PanOn:
      pan(d, v, columns, command->action == A::PanBack ? -1 : 1, 10);
      return KeyResult::Moved;
    case A::ColumnBack:
    case A::ColumnOn:
      pan(d, v, columns, command->action == A::ColumnBack ? -1 : 1, columns);
      return KeyResult::Moved;
    case A::PageBack:
    case A::PageOn:
      pan(d, v, columns, command->action == A::PageBack ? -1 : 1, 1);
      return KeyResult::Moved;
    case A::ZoomIn:
    case A::ZoomOut:
      v.pinned = pinned;
      zoom(d, v, columns, command->action == A::ZoomIn);
      return KeyResult::Moved;
    case A::CursorBack:
      moveCursor(d, v, columns, -1);
      return KeyResult::Moved;
    case A::CursorOn:
      moveCursor(d, v, columns, 1);
      return KeyResult::Moved;
    case A::SetSecond:
      v.pinned = pinned;
      v.second = cursorSample(d, v, columns);
      return KeyResult::Moved;
    case A::ClearSecond:
      v.pinned = pinned;
      v.second = static_cast<std::size_t>(-1);
      return KeyResult::Moved;
    case A::Start:
      v.from = d.rec.times.front();
      keepInRecording(d, v);
      v.cursor = 0;
      return KeyResult::Moved;
    case A::End:
      v.from = d.rec.times.back() + 1 - v.span;
      keepInRecording(d, v);
      v.cursor = std::clamp(columnOf(v, columns, d.rec.times.back()), 0, columns - 1);
      return KeyResult::Moved;
    case A::NextExcursion: {
      // Before every sample (no sample up to the cursor's column) the search starts at the
      // first: the index before 0 wraps to the largest, and one after it is 0 again.
      const std::size_t after = pinned < d.rec.size() ? pinned : columnEnd(d, v, columns) - 1;
      if (const auto next = nextExcursion(d, v.shown, after)) {
        jumpTo(d, v, columns, *next);
        v.atExcursion = true;
      } else {
        v.pinned = pinned;
        v.message = "keine weitere Warnung";
      }
      return KeyResult::Moved;
    }
    case A::PreviousExcursion: {
      const std::size_t before = pinned < d.rec.size() ? pinned : columnFirst(d, v, columns);
      if (const auto previous = previousExcursion(d, v.shown, before)) {
        jumpTo(d, v, columns, *previous);
        v.atExcursion = true;
      } else {
        v.pinned = pinned;
        v.message = "keine Warnung davor";
      }
      return KeyResult::Moved;
    }
    case A::NextRun: {
      const std::size_t here = pinned < d.rec.size() ? pinned : cursorSample(d, v, columns);
      const std::size_t next = nextRunStart(d.rec, here);
      if (next < d.rec.size()) {
        jumpTo(d, v, columns, next);
      } else {
        v.pinned = pinned;
        v.message = "kein weiterer Lauf";
      }
      return KeyResult::Moved;
    }
    case A::PreviousRun: {
      const std::size_t here = pinned < d.rec.size() ? pinned : cursorSample(d, v, columns);
      jumpTo(d, v, columns, previousRunStart(d.rec, here));
      return KeyResult::Moved;
    }
    case A::JumpToTime:
      v.pinned = pinned;
      v.typing = true;
      v.typed.clear();
      return KeyResult::Moved;
    case A::YZoomIn:
    case A::YZoomOut:
      v.pinned = pinned;
      zoomY(d, v, columns, command->action == A::YZoomIn);
      return KeyResult::Moved;
    case A::YAutoscale:
      v.pinned = pinned;
      autoscale(d, v);
      return KeyResult::Moved;
    case A::YSettings:
      v.pinned = pinned;
      v.yBottom = v.yTop = 0;
      return KeyResult::Moved;
    case A::Statistics:
      v.pinned = pinned;
      v.panel = v.panel == ViewState::Panel::Statistics ? ViewState::Panel::None
                                                        : ViewState::Panel::Statistics;
      return KeyResult::Moved;
    case A::Channel: {
      const auto c = static_cast<std::size_t>(code - '1');
      v.pinned = pinned;
      if (static_cast<int>(c) < d.rec.channels) v.shown[c] = !v.shown[c];
      return KeyResult::Moved;
    }
    case A::Picture:
      v.pinned = pinned;
      return KeyResult::Export;
    case A::ExportRange:
      v.pinned = pinned;
      return KeyResult::ExportRange;
    case A::Help:
      v.pinned = pinned;
      v.panel = ViewState::Panel::Help;
      return KeyResult::Moved;
    case A::Quit:
      return KeyResult::Quit;
  }
  v.pinned = pinned;
  return KeyResult::Ignored;
}

}  // namespace

}  // namespace app::view
