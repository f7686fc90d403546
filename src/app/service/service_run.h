// The unattended run (--service): the system on the service host, recording continuously, the
// service manager told when it is ready, how the run goes and, by the watchdog, that it goes on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/common/sample_sinks.h"
#include "app/recording/line_log.h"
#include "app/service/notify_socket.h"
#include "hosts/ports/converter_device.h"

namespace app {

// Watches the samples of a service's run and tells the manager: READY=1 with the first
// sample, STATUS= (samples taken, the file, the last sample's time) with it and then at most
// once a second,
// and WATCHDOG=1 at half the manager's interval, but only while the samples come in time: the
// last one no longer ago than the unit's gap between two (or the last gap seen, when longer)
// plus the interval, and the
// recording's writer not behind by more than the interval. A converter that hangs, a stuck
// main loop or a disk that does not take the lines stops the pings, and the manager restarts
// the service. Every call comes from the program's thread; nothing here waits or allocates
// after the first sample.
class ServiceWatch {
 public:
  // `log`: the recording's writer (may be null).
  ServiceWatch(NotifySocket& socket, std::string record, const LineLog* log);

  // The sample `sample` has been taken at `nowMs` on the monotonic clock.
  void sampleTaken(const Sample& sample, std::int64_t nowMs);
  // A turn of the host's waits at `nowMs`: the ping when one is due and the run is in time.
  void turn(std::int64_t nowMs);

  std::uint64_t samples() const { return samples_; }

  // Whether the run is stopped on purpose (a converter that has gone away, tried again every
  // second): the turns go on, so the pings do, without samples.
  void setWaiting(bool waiting);

 private:
  bool inTime(std::int64_t nowMs);
  std::int64_t expectedGapMs() const;
  // Sends STATUS=, after the lines `before` ("READY=1\n").
  void sendStatus(std::int64_t nowMs, const char* before);
  void tellStall(const char* why);
  // Tells when the recording's device turns full and when it takes lines again.
  void followDisk();

  NotifySocket& socket_;
  std::string record_;
  const LineLog* log_;
  // The samples.
  std::uint64_t samples_ = 0;
  std::int64_t lastSampleMs_ = -1;   // monotonic, -1 before the first
  std::int64_t gapMs_ = 0;           // between the last two samples
  std::array<char, 40> lastTime_{};  // the last sample's time as the recording has it
  // The manager's view.
  std::int64_t lastPingMs_ = -1;
  std::int64_t lastStatusMs_ = -1;
  std::uint64_t samplesTold_ = 0;
  bool stalled_ = false;   // the pings have stopped (told once on standard error)
  bool waiting_ = false;   // no samples on purpose
  bool diskFull_ = false;  // the recording's device was full when last looked at
  std::uint64_t skippedBefore_ = 0;

  // The writer: the bytes handed over when it was last seen behind, and since when.
  std::uint64_t behindMark_ = 0;
  std::int64_t behindSinceMs_ = -1;
  std::array<char, 512> message_{};
};

// Puts `watch` in the watch's slot of the sinks, its samples timed on the monotonic clock;
// nullptr empties it.
void installServiceWatch(ServiceWatch* watch);

// What the start hands the service.
struct ServiceOptions {
  std::string record;      // --record's file
  LineLog* log = nullptr;  // its writer
  // The converter's device, when it is behind one (a tty's modem lines, an FTDI adapter): a
  // device that goes away stops the run until it is back, its samples counted, not recorded.
  hosts::ConverterDevice* serial = nullptr;
};

// Runs the system as a service: on the real clock without screen or keys, a continuous run
// started at once as Alt-E starts it, the manager told through NOTIFY_SOCKET (when set).
// Returns the program's exit status: 0 after SIGTERM, 128 + the signal after SIGINT or SIGHUP,
// a runtime error's code.
int runService(const ServiceOptions& options);

}  // namespace app
