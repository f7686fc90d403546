// The service host's waits: for a stop signal, until the moment the system waits for.
#include "hosts/service/service_host.h"

#include <poll.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/halt.h"

namespace hosts {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void onStopSignal(int signalNumber) {
  gStopSignal = signalNumber;
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kStopSignals)
    sigaddset(&set, s);
  return set;
}

// The mask inside the waits: the one of the program's thread without the stop signals.
sigset_t gWaitMask;

}  // namespace

void blockServiceStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A journal or a pipe that went away fails its write instead of ending the service.
  std::signal(SIGPIPE, SIG_IGN);
}

int serviceExitStatus(int signalNumber) {
  return signalNumber == SIGTERM ? 0 : 128 + signalNumber;
}

ServiceHost::ServiceHost(std::function<void()> onTurn) : onTurn_(std::move(onTurn)) {}

bool ServiceHost::start(std::string& error) {
  // The stop signals stay blocked and are taken only inside the waits (ppoll), so that a turn
  // of the loop that does not wait makes no system call for them.
  const sigset_t set = stopSignals();
  sigset_t current;
  if (const int failed = pthread_sigmask(SIG_BLOCK, &set, &current); failed != 0) {
    error = std::string("die Signale lassen sich nicht setzen: ") + std::strerror(failed);
    return false;
  }
  gWaitMask = current;
  for (const int s : kStopSignals) {
    sigdelset(&gWaitMask, s);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    if (sigaction(s, &action, nullptr) != 0) {
      error = std::string("die Signale lassen sich nicht setzen: ") + std::strerror(errno);
      return false;
    }
  }
  started_ = true;
  startClock();
  return true;
}

void ServiceHost::service(int timeoutMs) {
  if (onTurn_) onTurn_();
  if (gStopSignal != 0) haltProgram(serviceExitStatus(gStopSignal));
  // A look without a wait needs no call: a stop signal that came waits for the next wait.
  if (timeoutMs == 0) return;
  // No wait is longer than a second, so that the watchdog looks again at least that often,
  // also while the system waits for a key that no one will give.
  if (timeoutMs < 0 || timeoutMs > 1000) timeoutMs = 1000;
  const timespec wait{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  ppoll(nullptr, 0, &wait, &gWaitMask);
  if (gStopSignal != 0) haltProgram(serviceExitStatus(gStopSignal));
}

}  // namespace hosts
