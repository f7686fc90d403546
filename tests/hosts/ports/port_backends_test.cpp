// The serial backend at start: the device of the system's first port base is tried at once.
#include "hosts/ports/port_backends.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A tty that opens or fails with one errno; every line request succeeds.
class OneDeviceIo final : public hosts::ModemIo {
 public:
  explicit OneDeviceIo(int openError) : openError_(openError) {}
  int open(const std::string& path, int& fd) override {
    opened.push_back(path);
    if (openError_ == 0) fd = 3;
    return openError_;
  }
  void close(int) override {}
  int lines(int, hosts::ModemRequest request, int& bits) override {
    if (request == hosts::ModemRequest::Get) bits = TIOCM_CTS;
    return 0;
  }
  std::vector<std::string> opened;

 private:
  int openError_;
};

using PortBackendsTest = testing_support::MachineTest;

TEST_F(PortBackendsTest, StartBaseIsTheSystemsOwn) {
  setDefaults();
  EXPECT_EQ(settings.portBase, hosts::kStartPortBase);
}

TEST_F(PortBackendsTest, DeviceThatDoesNotOpenAtStartIsOneWarningLine) {
  struct Case {
    int openError;
    std::vector<std::string> named;  // in the warning
    bool dialoutHint;
  };
  const Case cases[] = {
      {EACCES, {"/dev/ttyS1", std::strerror(EACCES)}, true},
      {ENOENT, {"/dev/ttyS1", std::strerror(ENOENT)}, false},
  };
  for (const Case& c : cases) {
    OneDeviceIo io(c.openError);
    hosts::SerialModemPorts ports({}, io, [] { return std::int64_t{0}; });
    const std::string warning = hosts::openStartDevice(ports);
    EXPECT_EQ(io.opened, std::vector<std::string>{"/dev/ttyS1"});
    EXPECT_TRUE(warning.starts_with("Warnung: ")) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
    for (const std::string& part : c.named)
      EXPECT_TRUE(contains(warning, part)) << warning;
    EXPECT_EQ(contains(warning, "dialout"), c.dialoutHint) << warning;
    // The backend goes on: the port reads as an empty bus until the device opens.
    EXPECT_EQ(ports.readPort(0x2FE), 0xFF);
  }
}

TEST_F(PortBackendsTest, DeviceThatOpensAtStartStaysOpenWithoutAWord) {
  OneDeviceIo io(0);
  hosts::SerialModemPorts ports({}, io, [] { return std::int64_t{0}; });
  EXPECT_EQ(hosts::openStartDevice(ports), "");
  EXPECT_EQ(ports.readPort(0x2FE), 0x10);  // CTS, read on the device opened at start
  EXPECT_EQ(io.opened, std::vector<std::string>{"/dev/ttyS1"});
}

// The program's own backend on this machine's /dev/ttyS1, whichever way it is.
TEST_F(PortBackendsTest, PlainSerialWarnsExactlyWhenItsDeviceDoesNotOpen) {
  const int fd = ::open("/dev/ttyS1", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int openError = fd < 0 ? errno : 0;
  if (fd >= 0) ::close(fd);
  std::string error;
  std::string warning;
  const auto ports = hosts::makePortBackend("serial", "", error, &warning);
  ASSERT_TRUE(ports) << error;
  if (openError == 0) {
    EXPECT_EQ(warning, "");
  } else {
    EXPECT_TRUE(contains(warning, "/dev/ttyS1")) << warning;
    EXPECT_TRUE(contains(warning, std::strerror(openError))) << warning;
  }
  // Another converter has nothing to warn about.
  warning = "alt";
  EXPECT_TRUE(hosts::makePortBackend("sim", "", error, &warning));
  EXPECT_EQ(warning, "");
}

}  // namespace
