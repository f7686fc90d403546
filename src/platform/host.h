// What a concrete machine (terminal, window, headless) supplies to the platform.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cell_picture.h"
#include "platform/clock_time.h"

namespace platform {

// What the pointer did on the monitor, for a host feature that takes it (the viewer of
// recordings; the system has no mouse): `x`, `y` in the surface's pixels (640 x 480, outside
// the picture clamped to it), or while a cell picture shows, in its dots (2 x 4 a cell, the
// middle of the cell pointed at).
struct PointerEvent {
  enum class Kind : std::uint8_t { Press, Release, Drag, WheelUp, WheelDown };
  Kind kind = Kind::Press;
  int x = 0;
  int y = 0;
  bool right = false;  // the right button (else the left)
  bool shift = false;  // with Shift held
};

// A host owns the clock, the keyboard's source and the monitor. It reads the text screen and
// the surface of the machine (platform/machine.h) to show them and puts the keys it receives
// into the machine's key queue. Every call comes from the one thread of the program.
class Host {
 public:
  virtual ~Host() = default;

  // Time of day of the host's clock (virtual in headless runs).
  virtual ClockTime timeOfDay() = 0;
  // Milliseconds of the same clock since the host started; never goes back.
  virtual std::int64_t elapsedMs() = 0;
  virtual void delayMs(unsigned milliseconds) = 0;
  // Date of the day on which the host's clock last showed the time of day `t`, a reading taken
  // a moment ago: today, or yesterday when the clock has passed midnight since.
  virtual CalendarDate dateOf(const ClockTime& t) = 0;
  // The moment of the reading `t` taken a moment ago: its date and, where the host's clock
  // knows its time zone, its offset from UTC. Without a zone, the date alone.
  virtual ClockInstant instantOf(const ClockTime& t) { return {dateOf(t), t}; }

  // Moves input that has arrived into the key queue; never blocks.
  virtual void pollInput() = 0;
  // Shows the screens, then waits until a key is queued or the time of day has reached
  // `until` (its next occurrence, so a time before now means after midnight).
  virtual void waitForKeyOrTime(const ClockTime& until) = 0;
  // Shows the screens, then waits until a key is queued.
  virtual void waitForKey() = 0;

  // Whether the graphics surface can open on this host. The monitor follows the surface's
  // state at every frame (platform::monitorShowsSurface).
  virtual bool graphicsAvailable() = 0;

  // An alarm of a feature outside the system (the warn alarm): the host makes it heard or
  // seen beside the screens, never in them (the terminal's bell and title, the window's tone
  // and title). `text` is UTF-8. Hosts without a way to show it ignore it.
  virtual void alert(std::string_view text) { (void)text; }

  // From now on (`on`) the host reports the pointer, until it is called with false or the
  // host shuts down: the terminal's mouse reports are switched on only in between.
  virtual void reportPointer(bool on) { (void)on; }
  // The next pointer event that came, oldest first; false when none waits.
  virtual bool takePointer(PointerEvent& out) {
    (void)out;
    return false;
  }

  // The cells of the monitor where it can show a picture laid out in cells (the terminal's
  // braille cells, 80 x 25 and more), for a feature that draws one (the viewer); 0 x 0 where
  // the host shows the 640 x 480 surface only. It may change from one call to the next (the
  // terminal's window is made larger).
  virtual CellPane cellPane() { return {}; }
  // Shows `picture` in place of the surface while the surface is open, until the next call;
  // a picture of no cells gives the surface back. One of another size than cellPane() says
  // shows as far as it fits until the feature draws it anew.
  virtual void showCells(const CellPicture& picture) { (void)picture; }

  // Last words before the process ends: restore the terminal, close the window. Called once
  // by the program's exit path, before its message (if any) goes to standard error.
  virtual void shutdown() {}
};

}  // namespace platform
