// The modem-line system calls: open(2) and the TIOCM ioctls of a tty.
#include "hosts/ports/modem_io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace hosts {

namespace {

class SystemModemIo final : public ModemIo {
 public:
  int open(const std::string& path, int& fd) override {
    // O_NONBLOCK: no wait for carrier (DCD); O_NOCTTY: the port never becomes our controlling
    // terminal. The line settings (baud rate, framing) stay as they are: no data is sent.
    do {
      fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
  }
  void close(int fd) override { ::close(fd); }
  int lines(int fd, ModemRequest request, int& bits) override {
    unsigned long code = TIOCMGET;
    if (request == ModemRequest::Set) code = TIOCMBIS;
    if (request == ModemRequest::Clear) code = TIOCMBIC;
    return lineCallResult([&] { return ::ioctl(fd, code, &bits); });
  }
};

}  // namespace

ModemIo& systemModemIo() {
  static SystemModemIo io;
  return io;
}

}  // namespace hosts
