// The interactive hosts' common part: the real clock, and the waits as loops that show the
// screens and take input until a key, a moment or the end of a delay comes.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace hosts {

// A host on the real clock whose monitor is drawn in frames. A concrete host supplies how it
// takes input (service) and draws a frame (present); the waits, the clock and the frame pacing
// are here once.
class RealTimeHost : public platform::Host {
 public:
  platform::ClockTime timeOfDay() final;
  std::int64_t elapsedMs() final;
  platform::CalendarDate dateOf(const platform::ClockTime& t) final;
  platform::ClockInstant instantOf(const platform::ClockTime& t) final;
  void delayMs(unsigned milliseconds) final;
  void pollInput() final;
  void waitForKeyOrTime(const platform::ClockTime& until) final;
  void waitForKey() final;

 protected:
  // Starts the count of elapsedMs.
  void startClock();

  // Takes the input that has come, waiting at most `timeoutMs` for it (-1: no limit), and
  // puts complete keys into the machine's key queue.
  virtual void service(int timeoutMs) = 0;
  // As service, the wait given in microseconds (-1: no limit). A host that waits in whole
  // milliseconds only waits the milliseconds that cover it.
  virtual void serviceUs(std::int64_t timeoutUs);
  // Draws a frame if one is due; returns the milliseconds until the next frame is due when a
  // change waits for one, else -1.
  virtual int present() = 0;
  // Milliseconds until input received so far is to be taken as it is although more could
  // follow (the terminal's lone Esc); -1 when none waits.
  virtual int inputDeadlineMs() const { return -1; }
  // Whether something a feature asked for has come that ends a wait for a key or a time as a
  // key would: a pointer event, or a new size of the cells its picture is laid out for.
  virtual bool featureWaits() const { return false; }

  // Follows the machine's display mode into showingSurface_; true when it has switched since
  // the last call.
  bool followDisplayMode();
  // Whether a frame is to be drawn now: 0 when it is (always when whole_ says so), else the
  // milliseconds until one is due, at most one frame every `intervalMs`, or -1 when what the
  // monitor shows has not changed since the last frame (nor, with `changedBesides`, what the
  // host shows in its place, a feature's cell picture).
  int frameWaitMs(int intervalMs, bool changedBesides = false) const;
  // Records that a frame of what the machine shows now has been drawn.
  void frameDrawn();

  bool started_ = false;
  bool whole_ = true;            // the next frame repaints everything (new size, exposed, mode)
  bool showingSurface_ = false;  // the monitor shows the surface, not the text screen

 private:
  std::int64_t startMs_ = 0;          // monotonic clock at start
  std::uint64_t drawnText_ = 0;       // text screen generation in the last frame
  std::uint64_t drawnSurface_ = 0;    // surface generation in the last frame
  std::int64_t lastFrameMs_ = -1000;  // monotonic clock at the last frame
};

}  // namespace hosts
