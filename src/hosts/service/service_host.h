// The service's host: the real clock, no screen and no keys; the stop signals end the program.
#pragma once

#include <functional>
#include <string>

#include "hosts/common/real_time_host.h"

namespace hosts {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and every thread it starts from now
// on, so that a stop signal reaches the service host's wait and no other thread's default
// action ends the process in the middle of a line. Called first thing, before any thread.
void blockServiceStopSignals();

// A host for a run left alone: the screens are drawn into the machine as ever and shown
// nowhere, no key comes from outside (the program queues the keys it needs itself), and the
// waits of the system are waits for a stop signal. SIGTERM ends the program with 0 (a service
// manager's normal stop), SIGINT and SIGHUP with 128 + the signal, always through the
// program's exit path, so what the recording was handed is written and synced first.
class ServiceHost final : public RealTimeHost {
 public:
  // `onTurn` is called at every turn of a wait (at least once a second while the system
  // waits for its next sample): the service's watchdog looks there whether the sampling goes
  // on in time.
  explicit ServiceHost(std::function<void()> onTurn = {});

  // Starts the clock; false with `error` when the stop signals cannot be blocked.
  bool start(std::string& error);
  bool graphicsAvailable() override { return false; }

 protected:
  void service(int timeoutMs) override;
  int present() override { return -1; }

 private:
  std::function<void()> onTurn_;
};

// The exit status the service ends with for the stop signal `signalNumber`.
int serviceExitStatus(int signalNumber);

}  // namespace hosts
