// A pseudo-terminal with a converter on its modem lines, for the whole program: the program
// runs with tests/support/modem_lines_preload.cpp loaded (LD_PRELOAD), which answers the
// modem-line ioctls on the pty that a pty itself refuses. The test switches the device
// between answering, silent, pulled and hanging while the program runs.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace testing_support {

class ModemLinesStandIn {
 public:
  // The device's states, as the preload reads them from its state file.
  enum class State { Answer, Silent, Gone, Stall };

  // A new pty; the state file goes into `folder`. `quarters` are channel 1 to 8's codes.
  explicit ModemLinesStandIn(const std::filesystem::path& folder,
                             std::array<std::uint16_t, 8> quarters = {2048, 2048, 2048, 2048, 2048,
                                                                      2048, 2048, 2048})
      : stateFile_(folder / "modem-lines.state"), quarters_(quarters) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      if (const char* name = ptsname(master_)) device_ = name;
    }
    set(State::Answer);
  }
  ~ModemLinesStandIn() {
    if (master_ >= 0) ::close(master_);
  }
  ModemLinesStandIn(const ModemLinesStandIn&) = delete;
  ModemLinesStandIn& operator=(const ModemLinesStandIn&) = delete;

  // Whether the pty and the preload are there (else the test skips, saying so).
  bool ready() const { return !device_.empty() && std::filesystem::exists(preload()); }
  static std::string preload() { return ORVENKA_MODEM_LINES_PRELOAD; }
  // The pty's device, for --converter serial:DEVICE.
  const std::string& device() const { return device_; }

  // Switches the device; the program sees it within 5 ms.
  void set(State state) {
    static constexpr std::array<std::string_view, 4> kWords{"answer", "silent", "gone", "stall"};
    std::ofstream(stateFile_, std::ios::trunc) << kWords[static_cast<std::size_t>(state)] << "\n";
  }

  // The environment that puts the converter on the program's modem lines, as the shell's
  // words before the command (the address sanitizer's runtime comes after the preload then).
  std::string environment() const {
    std::string values;
    for (const std::uint16_t q : quarters_) {
      if (!values.empty()) values += ",";
      values += std::to_string(q);
    }
    return "LD_PRELOAD='" + preload() + "' ORVENKA_MODEM_LINES_DEVICE='" + device_ +
           "' ORVENKA_MODEM_LINES_STATE='" + stateFile_.string() +
           "' ORVENKA_MODEM_LINES_VALUES=" + values +
           " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
  }

 private:
  std::filesystem::path stateFile_;
  std::array<std::uint16_t, 8> quarters_;
  int master_ = -1;
  std::string device_;
};

}  // namespace testing_support
