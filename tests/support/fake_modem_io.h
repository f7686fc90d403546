// Test aids for the serial backend's seam: pretend ttys that record every call, and the answer
// an 8250 in loop-back mode gives a control word.
#pragma once

#include <sys/ioctl.h>

#include <cerrno>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/ports/modem_io.h"

// The serial core's bits for the 8250's OUT1, OUT2 and loop-back (asm-generic/termios.h; the C
// library leaves them out).
#ifndef TIOCM_OUT1
#define TIOCM_OUT1 0x2000
#endif
#ifndef TIOCM_OUT2
#define TIOCM_OUT2 0x4000
#endif
#ifndef TIOCM_LOOP
#define TIOCM_LOOP 0x8000
#endif

namespace testing_support {

// One system call of the serial backend as it went through the seam.
struct ModemCall {
  hosts::ModemRequest request;
  int bits;  // the lines switched (Set, Clear), or 0 (Get)
  bool operator==(const ModemCall&) const = default;
};

// Pretend ttys, no hardware. Each device has its line bits (TIOCM_*) and can be missing, fail
// every call with an errno, or loop back as an 8250 with MCR bit 4 set (CTS follows RTS). A
// device can be pulled out like a USB adapter: its open descriptors then fail with EIO and it
// does not open until it is plugged in again, under a new descriptor.
struct FakeModemDevice {
  bool present = true;                // plugged in: it opens
  int lines = TIOCM_DTR | TIOCM_RTS;  // the line states
  int failWith = 0;                   // errno of every line call, 0: none
  bool loopBack = false;              // CTS reads as RTS was last set
};

class FakeModemIo final : public hosts::ModemIo {
 public:
  using Device = FakeModemDevice;

  FakeModemIo() = default;
  // One device at `path`.
  explicit FakeModemIo(const std::string& path, Device device = {}) { devices[path] = device; }

  std::map<std::string, Device> devices;
  std::vector<std::string> opened;  // every path asked for, in order, also the failed ones
  std::vector<ModemCall> calls;     // every line call, in order, while `record`
  bool record = true;               // off in benchmarks: only the counts then
  long long count = 0;              // line calls
  int failedCalls = 0;              // line calls answered with an error

  int openCount() const { return static_cast<int>(opened.size()); }

  // Pulled out: open descriptors fail with EIO, opening with ENOENT.
  void unplug(const std::string& path) {
    devices[path].present = false;
    for (Open& o : open_) {
      if (o.device == &devices[path]) o.live = false;
    }
  }
  // Plugged in again: the tty comes up with `lines` (a tty raises DTR and RTS when it opens).
  void plugIn(const std::string& path, int lines = TIOCM_DTR | TIOCM_RTS) {
    devices[path].present = true;
    devices[path].lines = lines;
  }

  int open(const std::string& path, int& fd) override {
    opened.push_back(path);
    auto it = devices.find(path);
    if (it == devices.end() || !it->second.present) return ENOENT;
    open_.push_back({&it->second, true});
    fd = static_cast<int>(open_.size()) + kFirstFd - 1;
    return 0;
  }
  void close(int fd) override {
    if (Open* o = find(fd)) o->device = nullptr;
  }
  int lines(int fd, hosts::ModemRequest request, int& bits) override {
    if (record) calls.push_back({request, request == hosts::ModemRequest::Get ? 0 : bits});
    ++count;
    const int error = answer(fd, request, bits);
    failedCalls += error != 0;
    return error;
  }

 private:
  static constexpr int kFirstFd = 3;
  struct Open {
    Device* device;  // nullptr once closed
    bool live;       // false once its device was pulled out
  };

  Open* find(int fd) {
    const int i = fd - kFirstFd;
    if (i < 0 || i >= static_cast<int>(open_.size())) return nullptr;
    return &open_[static_cast<std::size_t>(i)];
  }
  int answer(int fd, hosts::ModemRequest request, int& bits) {
    Open* o = find(fd);
    if (o == nullptr || o->device == nullptr) return EBADF;
    if (!o->live) return EIO;
    Device& d = *o->device;
    if (d.failWith != 0) return d.failWith;
    switch (request) {
      case hosts::ModemRequest::Get:
        bits = d.lines;
        if (d.loopBack) bits = (bits & ~TIOCM_CTS) | ((bits & TIOCM_RTS) ? TIOCM_CTS : 0);
        break;
      case hosts::ModemRequest::Set:
        d.lines |= bits;
        break;
      case hosts::ModemRequest::Clear:
        d.lines &= ~bits;
        break;
    }
    return 0;
  }

  std::vector<Open> open_;  // descriptor kFirstFd + i is open_[i]
};

// The RTS level of step `step` (1 to 12) of an exchange: the step sends character 13 - step of
// the word, and only a "0" there switches RTS off (a short word sends 1 where it has none).
inline bool rtsOn(std::string_view word, int step) {
  const std::size_t position = static_cast<std::size_t>(13 - step);
  return !(position <= word.size() && word[position - 1] == '0');
}

// The raw value an exchange reads from a port in loop-back, where CTS follows RTS: the answer
// bit of a step is the complement of the RTS bit it sent, weighted 512 for step 1 down to
// 0.25 for step 12.
inline double loopbackRaw(std::string_view word) {
  double raw = 0;
  double weight = 512;
  for (int step = 1; step <= 12; ++step, weight /= 2)
    raw += rtsOn(word, step) ? 0 : weight;
  return raw;
}

}  // namespace testing_support
