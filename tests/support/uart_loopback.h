// Test aid for a real on-board UART: the 8250's loop-back mode held for a scope, and a count of
// the serial backend's system calls.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hosts/ports/modem_io.h"
#include "support/fake_modem_io.h"

namespace testing_support {

// The machines' on-board 16550A at 0x3F8.
inline constexpr const char* kUartDevice = "/dev/ttyS0";

// Holds the UART for the scope of one test or benchmark. With `loopBack` it sets the chip's
// loop-back bit (MCR bit 4: CTS follows RTS, DSR follows DTR inside the chip) and checks that
// CTS really follows RTS; without, it only holds the port. The destructor clears the loop-back
// bit and puts DTR and RTS back as found, also when the test failed; a fatal signal (abort,
// crash, Ctrl-C, kill) clears the bit before the process dies.
//
// An exclusive flock keeps every test and benchmark that drives the port (in this process, in
// parallel test processes, in other build trees) from running at the same time: two of them
// switching RTS on one chip would read each other's bits. The lock is taken on a file of its
// own before the device is opened, because opening a tty raises DTR and RTS: a waiter that
// opened the device to wait for a lock on it would switch RTS under the holder's exchange.
class UartLoopback {
 public:
  explicit UartLoopback(bool loopBack = true, const char* device = kUartDevice) {
    if (!lock(device)) {
      reason_ = std::string(device) + " stays locked by another test";
      return;
    }
    fd_ = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      reason_ = std::string(device) + " does not open: " + std::strerror(errno);
      return;
    }
    if (!get(found_)) {
      reason_ = std::string(device) + " has no modem lines: " + std::strerror(errno);
      return;
    }
    held_ = true;
    if (found_ & TIOCM_LOOP) clear(TIOCM_LOOP);  // left behind by a run that was killed
    if (!loopBack) return;
    arm();
    if (!set(TIOCM_LOOP) || !loopBackOn()) {
      reason_ = std::string(device) + " has no loop-back mode";
      return;
    }
    // With the loop closed inside the chip, CTS must follow RTS both ways.
    int lines = 0;
    const bool off = clear(TIOCM_RTS) && get(lines) && !(lines & TIOCM_CTS);
    const bool on = set(TIOCM_RTS) && get(lines) && (lines & TIOCM_CTS);
    if (!off || !on) reason_ = std::string(device) + " in loop-back: CTS does not follow RTS";
  }

  ~UartLoopback() {
    if (fd_ >= 0) release();
    if (lockFd_ >= 0) ::close(lockFd_);  // drops the lock
  }

  UartLoopback(const UartLoopback&) = delete;
  UartLoopback& operator=(const UartLoopback&) = delete;

  // Empty when the port is held (and looped back, when asked); else why not.
  const std::string& skipReason() const { return reason_; }
  bool ready() const { return reason_.empty(); }

  // The chip's loop-back bit as the driver reports it now.
  bool loopBackOn() const {
    int lines = 0;
    return get(lines) && (lines & TIOCM_LOOP);
  }
  // The modem lines as the driver reports them now (TIOCM_* bits), -1 on failure.
  int lines() const {
    int bits = 0;
    return get(bits) ? bits : -1;
  }

 private:
  // The DTR and RTS as they were found, the loop-back bit cleared.
  void release() {
    if (armed_) {
      clear(TIOCM_LOOP);
      disarm();
    }
    if (held_) {  // DTR and RTS as they were found
      clear(~found_ & (TIOCM_DTR | TIOCM_RTS));
      set(found_ & (TIOCM_DTR | TIOCM_RTS));
    }
    ::close(fd_);
  }

  bool lock(const char* device) {
    const char* name = std::strrchr(device, '/');
    const std::string path =
        std::string("/tmp/orvenka-uart-") + (name ? name + 1 : device) + ".lock";
    lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lockFd_ < 0) return false;
    // Another holder of the port finishes within seconds; wait for it, but not forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool get(int& bits) const { return ::ioctl(fd_, TIOCMGET, &bits) == 0; }
  bool set(int bits) const { return bits == 0 || ::ioctl(fd_, TIOCMBIS, &bits) == 0; }
  bool clear(int bits) const { return bits == 0 || ::ioctl(fd_, TIOCMBIC, &bits) == 0; }

  static constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,
                                          SIGILL,  SIGINT,  SIGTERM, SIGHUP};
  static inline volatile int loopedFd_ = -1;  // the port whose loop-back a signal must clear
  static inline struct sigaction previous_[sizeof(kFatalSignals) / sizeof(int)];

  static void onFatalSignal(int signal) {
    int loop = TIOCM_LOOP;
    if (loopedFd_ >= 0) ::ioctl(loopedFd_, TIOCMBIC, &loop);
    loopedFd_ = -1;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
      if (kFatalSignals[i] == signal) ::sigaction(signal, &previous_[i], nullptr);
    }
    ::raise(signal);  // on to the handler that was there before (the sanitizer's, or the default)
  }
  void arm() {
    loopedFd_ = fd_;
    armed_ = true;
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
      ::sigaction(kFatalSignals[i], &action, &previous_[i]);
  }
  void disarm() {
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
      ::sigaction(kFatalSignals[i], &previous_[i], nullptr);
    loopedFd_ = -1;
    armed_ = false;
  }

  int fd_ = -1;
  int lockFd_ = -1;
  int found_ = 0;       // the lines when the port was taken
  bool held_ = false;   // locked and answering: the destructor puts the lines back
  bool armed_ = false;  // loop-back set: the destructor and fatal signals clear it
  std::string reason_;
};

// The real system calls, each one recorded on its way through.
class CountingModemIo final : public hosts::ModemIo {
 public:
  explicit CountingModemIo(hosts::ModemIo& real = hosts::systemModemIo()) : real_(real) {}
  int open(const std::string& path, int& fd) override { return real_.open(path, fd); }
  void close(int fd) override { real_.close(fd); }
  int lines(int fd, hosts::ModemRequest request, int& bits) override {
    if (record) calls.push_back({request, request == hosts::ModemRequest::Get ? 0 : bits});
    ++count;
    return real_.lines(fd, request, bits);
  }
  std::vector<ModemCall> calls;
  bool record = true;  // off in benchmarks: only `count` then
  long long count = 0;

 private:
  hosts::ModemIo& real_;
};

}  // namespace testing_support
