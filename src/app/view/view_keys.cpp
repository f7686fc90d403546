// The keys of the viewer.
#include "app/view/view_keys.h"

#include <algorithm>

#include "app/view/excursions.h"
#include "platform/dos_keys.h"

namespace app::view {

namespace {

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

}  // namespace

KeyResult applyKey(const ViewData& d, ViewState& v, int columns, bool extended, std::uint8_t code) {
  namespace scan = platform::scan;
  const std::size_t pinned = v.pinned;
  // The largest index lies beyond every recording and stands for no pin.
  v.pinned = static_cast<std::size_t>(-1);
  v.message.clear();
  if (extended) {
    switch (code) {
      case scan::kLeft:
        // The last argument is the part of the window to move by: 10 for a tenth, 1 for a whole
        // page, columns for a single pixel column.
        pan(d, v, columns, -1, 10);
        return KeyResult::Moved;
      case scan::kRight:
        pan(d, v, columns, 1, 10);
        return KeyResult::Moved;
      case scan::kCtrlLeft:
      case scan::kCtrlRight:
        // A pixel column: the window's drag.
        pan(d, v, columns, code == scan::kCtrlLeft ? -1 : 1, columns);
        return KeyResult::Moved;
      case scan::kPageUp:
        pan(d, v, columns, -1, 1);
        return KeyResult::Moved;
      case scan::kPageDown:
        pan(d, v, columns, 1, 1);
        return KeyResult::Moved;
      case scan::kUp:
      case scan::kDown:
        v.pinned = pinned;
        zoom(d, v, columns, code == scan::kUp);
        return KeyResult::Moved;
      case scan::kHome:
        v.from = d.rec.times.front();
        keepInRecording(d, v);
        v.cursor = 0;
        return KeyResult::Moved;
      case scan::kEnd:
        // The extra 1 puts the last sample inside the window, whose end is exclusive. The cursor's
        // column is computed only after the window has settled.
        v.from = d.rec.times.back() + 1 - v.span;
        keepInRecording(d, v);
        v.cursor = std::clamp(columnOf(v, columns, d.rec.times.back()), 0, columns - 1);
        return KeyResult::Moved;
      default:
        v.pinned = pinned;
        return KeyResult::Ignored;
    }
  }
  switch (code) {
    case '+':
    case '-':
      v.pinned = pinned;
      zoom(d, v, columns, code == '+');
      return KeyResult::Moved;
    case ',':
      moveCursor(d, v, columns, -1);
      return KeyResult::Moved;
    case '.':
      moveCursor(d, v, columns, 1);
      return KeyResult::Moved;
    case 'n':
    case 'N': {
      // Before every sample (no sample up to the cursor's column) the search starts at the
      // first: the index before 0 wraps to the largest, and one after it is 0 again.
      const std::size_t after = pinned < d.rec.size() ? pinned : columnEnd(d, v, columns) - 1;
      const auto next = nextExcursion(d, v.shown, after);
      if (next) {
        jumpTo(d, v, columns, *next);
      } else {
        // Nothing found: a pin set before returns, so a search the other way still starts from the
        // same sample.
        v.pinned = pinned;
        v.message = "keine weitere Warnung";
      }
      return KeyResult::Moved;
    }
    case 'v':
    case 'V': {
      const std::size_t before = pinned < d.rec.size() ? pinned : columnFirst(d, v, columns);
      if (const auto previous = previousExcursion(d, v.shown, before)) {
        jumpTo(d, v, columns, *previous);
      } else {
        v.pinned = pinned;
        v.message = "keine Warnung davor";
      }
      return KeyResult::Moved;
    }
    case 'b':
    case 'B':
      v.pinned = pinned;
      return KeyResult::Export;
    case 'q':
    case 'Q':
    case platform::key::kEsc:
      return KeyResult::Quit;
    default:
      break;
  }
  if (code >= '1' && code <= '8') {
    const auto c = static_cast<std::size_t>(code - '1');
    v.pinned = pinned;
    // The key 3 toggles index 2; a channel the recording lacks changes nothing.
    if (static_cast<int>(c) < d.rec.channels) v.shown[c] = !v.shown[c];
    return KeyResult::Moved;
  }
  v.pinned = pinned;
  return KeyResult::Ignored;
}

}  // namespace app::view
