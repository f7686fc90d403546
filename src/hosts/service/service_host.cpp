// The service host's waits: for a stop signal, until the moment the system waits for.
#include "hosts/service/service_host.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/halt.h"

namespace hosts {

namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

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
  const sigset_t set = stopSignals();
  if (const int failed = pthread_sigmask(SIG_BLOCK, &set, nullptr); failed != 0) {
    error = std::string("die Signale lassen sich nicht setzen: ") + std::strerror(failed);
    return false;
  }
  started_ = true;
  startClock();
  return true;
}

void ServiceHost::service(int timeoutMs) {
  if (onTurn_) onTurn_();
  const sigset_t set = stopSignals();
  siginfo_t info{};
  // No wait is longer than a second, so that the watchdog looks again at least that often,
  // also while the system waits for a key that no one will give.
  if (timeoutMs < 0 || timeoutMs > 1000) timeoutMs = 1000;
  const timespec wait{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  if (const int taken = sigtimedwait(&set, &info, &wait); taken > 0)
    haltProgram(serviceExitStatus(taken));
}

}  // namespace hosts
