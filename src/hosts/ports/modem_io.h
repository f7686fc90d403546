// The seam between the serial backend and the kernel: opening a tty and its modem-line ioctls.
#pragma once

#include <cerrno>
#include <string>

namespace hosts {

// The three modem-line requests of a tty: TIOCMGET, TIOCMBIS, TIOCMBIC.
enum class ModemRequest { Get, Set, Clear };

// Every system call of the serial backend goes through here, so tests can drive the backend
// without hardware. Line bits are the kernel's TIOCM_* bits. Every call that can fail returns
// 0 or the errno of the failure, as the whole serial backend does.
class ModemIo {
 public:
  virtual ~ModemIo() = default;
  // Opens `path` for reading and writing, without waiting for carrier and without making it
  // the controlling terminal. Returns 0 with the descriptor in `fd`, or errno.
  virtual int open(const std::string& path, int& fd) = 0;
  virtual void close(int fd) = 0;
  // Get: stores the line states in `bits`; Set / Clear: switches the lines in `bits` on / off.
  // Returns 0 or errno.
  virtual int lines(int fd, ModemRequest request, int& bits) = 0;
};

// The real system calls.
ModemIo& systemModemIo();

// The result of a line system call `call` (returning -1 and errno on failure) as
// ModemIo::lines gives it: 0 or errno. A call that a signal interrupted (EINTR) did nothing
// and is made again; it is no failure of the device.
template <class Call>
int lineCallResult(Call&& call) {
  for (;;) {
    if (call() >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace hosts
