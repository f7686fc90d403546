// A converter on a pseudo-terminal's modem lines, loaded into the program with LD_PRELOAD: a
// pty has no modem lines (its TIOCM ioctls fail), so the TIOCMGET, TIOCMBIS, TIOCMBIC and
// TIOCMSET calls on the device ORVENKA_MODEM_LINES_DEVICE names are answered here, by the
// converter's own protocol, and every other call goes to the C library.
//
// The environment:
//   ORVENKA_MODEM_LINES_DEVICE  the device file (a pty's slave the test holds open); required
//   ORVENKA_MODEM_LINES_VALUES  quarter counts (0 to 4095) of channels 1 to 8, comma-separated
//                               (missing ones 0), default 2048 each
//   ORVENKA_MODEM_LINES_STATE   a file whose first word the test writes to change the device:
//                               "answer" (or no file): the converter answers;
//                               "silent": nothing on the lines, CTS stays off (every reading is
//                               the empty bus's 1023.75);
//                               "gone": the adapter is pulled: the open descriptors fail with
//                               EIO and the device does not open (ENOENT);
//                               "stall": a line call waits until the word changes (a driver
//                               that hangs), at most a minute.
//                               Read again at most every 5 ms.
//
// The converter on the lines (as the hardware works): at each rising DTR edge it shifts the
// RTS level in as the next control bit and shows the next answer bit on CTS (a 1 is CTS off),
// most significant first; RTS rising while DTR is high ends the exchange and starts the
// conversion of the channel the control bits select (characters 9, 10 and 11 of the control
// word are bits 1, 2 and 0 of the channel), which the next exchange sends (pipelined).
//
// Plain C library only: the program under test brings its own C++ runtime.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class State { Answer, Silent, Gone, Stall };

struct Converter {
  // Settings, from the environment at the first call.
  bool configured = false;
  const char* device = nullptr;
  const char* stateFile = nullptr;
  unsigned values[8] = {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048};
  // The lines and the converter's shift registers.
  int lines = TIOCM_DTR | TIOCM_RTS;  // DTR and RTS as the program set them
  bool cts = false;                   // the answer bit shown (on: a 0)
  unsigned controlIn = 0;             // control bits taken in this exchange, first highest
  unsigned answer = 0;                // the conversion being sent, 12 bits
  int answerBitsSent = 0;
  // The state file, read at most every 5 ms.
  State state = State::Answer;
  long long stateReadNs = -1000000000LL;
  // The descriptors of the device the program opened.
  int fds[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

Converter gConverter;

long long monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void configure() {
  Converter& c = gConverter;
  if (c.configured) return;
  c.configured = true;
  c.device = std::getenv("ORVENKA_MODEM_LINES_DEVICE");
  c.stateFile = std::getenv("ORVENKA_MODEM_LINES_STATE");
  if (const char* values = std::getenv("ORVENKA_MODEM_LINES_VALUES")) {
    const char* at = values;
    for (unsigned& v : c.values) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(at, &end, 10);
      v = end == at ? 0 : (n > 4095 ? 4095 : static_cast<unsigned>(n));
      at = *end == ',' ? end + 1 : end;
    }
  }
}

State readState() {
  Converter& c = gConverter;
  if (c.stateFile == nullptr) return State::Answer;
  const long long now = monotonicNs();
  if (now - c.stateReadNs < 5000000LL) return c.state;
  c.stateReadNs = now;
  using Open = int (*)(const char*, int, ...);
  static const Open realOpen = next<Open>("open");
  const int fd = realOpen(c.stateFile, O_RDONLY | O_CLOEXEC);
  char word[16] = {};
  if (fd >= 0) {
    const ssize_t n = ::read(fd, word, sizeof word - 1);
    ::close(fd);
    if (n < 0) word[0] = '\0';
  }
  c.state = std::strncmp(word, "silent", 6) == 0  ? State::Silent
            : std::strncmp(word, "gone", 4) == 0  ? State::Gone
            : std::strncmp(word, "stall", 5) == 0 ? State::Stall
                                                  : State::Answer;
  return c.state;
}

// Waits while the test says "stall", at most a minute, so that no test hangs for ever.
State stateAfterStall() {
  const long long end = monotonicNs() + 60000000000LL;
  State s = readState();
  while (s == State::Stall && monotonicNs() < end) {
    const timespec pause{0, 5000000};
    nanosleep(&pause, nullptr);
    s = readState();
  }
  return s;
}

bool isDevice(const char* path) {
  configure();
  return gConverter.device != nullptr && path != nullptr &&
         std::strcmp(path, gConverter.device) == 0;
}

bool isDeviceFd(int fd) {
  for (const int f : gConverter.fds)
    if (f == fd && fd >= 0) return true;
  return false;
}

void remember(int fd) {
  for (int& f : gConverter.fds) {
    if (f < 0) {
      f = fd;
      return;
    }
  }
}

void forget(int fd) {
  for (int& f : gConverter.fds)
    if (f == fd) f = -1;
}

unsigned selectedChannel(unsigned control) {
  const unsigned c9 = (control >> 8) & 1u;
  const unsigned c10 = (control >> 9) & 1u;
  const unsigned c11 = (control >> 10) & 1u;
  return (c9 << 1) | (c10 << 2) | c11;
}

// The converter follows the new levels of DTR and RTS.
void linesSwitched(int after) {
  Converter& c = gConverter;
  const bool dtrBefore = (c.lines & TIOCM_DTR) != 0;
  const bool rtsBefore = (c.lines & TIOCM_RTS) != 0;
  const bool dtr = (after & TIOCM_DTR) != 0;
  const bool rts = (after & TIOCM_RTS) != 0;
  c.lines = after & (TIOCM_DTR | TIOCM_RTS);
  if (dtr && !dtrBefore) {
    c.controlIn = ((c.controlIn << 1) | (rts ? 1u : 0u)) & 0xFFFu;
    // Past the 12th bit the shift register runs empty: 1s, CTS off.
    const bool bit =
        c.answerBitsSent < 12 ? ((c.answer >> (11 - c.answerBitsSent)) & 1u) != 0 : true;
    c.cts = !bit;
    if (c.answerBitsSent < 12) ++c.answerBitsSent;
  } else if (dtr && dtrBefore && rts && !rtsBefore) {
    c.answer = c.values[selectedChannel(c.controlIn)];
    c.controlIn = 0;
    c.answerBitsSent = 0;
  }
}

// A TIOCM call on the device: 0, or -1 with errno.
int modemCall(unsigned long request, int* bits) {
  const State state = stateAfterStall();
  if (state == State::Gone) {
    errno = EIO;
    return -1;
  }
  Converter& c = gConverter;
  switch (request) {
    case TIOCMGET:
      *bits = c.lines | TIOCM_DSR | ((state == State::Answer && c.cts) ? TIOCM_CTS : 0);
      return 0;
    case TIOCMBIS:
      linesSwitched(c.lines | *bits);
      return 0;
    case TIOCMBIC:
      linesSwitched(c.lines & ~*bits);
      return 0;
    default:  // TIOCMSET
      linesSwitched(*bits);
      return 0;
  }
}

int openDevice(const char* path, int flags, mode_t mode, const char* realName) {
  if (isDevice(path) && stateAfterStall() == State::Gone) {
    errno = ENOENT;
    return -1;
  }
  using Open = int (*)(const char*, int, ...);
  const Open realOpen = next<Open>(realName);
  const int fd = realOpen(path, flags, mode);
  if (fd >= 0 && isDevice(path)) remember(fd);
  return fd;
}

mode_t modeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, unsigned)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openDevice(path, flags, mode, "open");
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openDevice(path, flags, mode, "open64");
}

int close(int fd) {
  forget(fd);
  using Close = int (*)(int);
  static const Close realClose = next<Close>("close");
  return realClose(fd);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if ((request == TIOCMGET || request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET) &&
      isDeviceFd(fd)) {
    return modemCall(request, static_cast<int*>(argument));
  }
  using Ioctl = int (*)(int, unsigned long, ...);
  static const Ioctl realIoctl = next<Ioctl>("ioctl");
  return realIoctl(fd, request, argument);
}

}  // extern "C"
