// The serial backend end to end on the on-board 16550A (/dev/ttyS0) in loop-back, and the lines
// it leaves alone: the exchange, the scan and the whole program through the kernel's 8250 driver.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "hosts/ports/serial_modem_ports.h"
#include "records/settings.h"
#include "support/form_script.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"
#include "support/uart_loopback.h"

namespace fs = std::filesystem;

namespace {

using hosts::ModemRequest;
using hosts::SerialModemPorts;
using testing_support::CountingModemIo;
using testing_support::loopbackRaw;
using testing_support::ModemCall;
using testing_support::rtsOn;
using testing_support::UartLoopback;

// The fewest calls of an exchange that starts with the lines at rest (DTR and RTS on): each
// step's clock fall and rise and its status read, and one call wherever RTS changes, over
// the twelve data bits and the closing off and on.
int fewestCalls(std::string_view word) {
  int calls = 12 * 3;
  bool rts = true;
  for (int step = 1; step <= 13; ++step) {
    const bool next = step <= 12 ? rtsOn(word, step) : false;
    calls += next != rts;
    rts = next;
  }
  return calls + 1;  // RTS on again
}

// Holds the UART (looped back unless a test says otherwise) around every test.
class UartLoopbackTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    uart_.emplace(loopBack_);
    if (!uart_->ready()) GTEST_SKIP() << uart_->skipReason();
    setDefaults();
  }
  void TearDown() override {
    machine().ports = nullptr;
    uart_.reset();
    MachineTest::TearDown();
  }
  // Runs `word` twice from the lines' resting state; returns the calls of the second run.
  std::vector<ModemCall> exchangeTwice(std::string_view word) {
    currentControlWord = word;
    converterExchange();
    io.calls.clear();
    converterExchange();
    return io.calls;
  }
  bool loopBack_ = true;
  std::optional<UartLoopback> uart_;
  CountingModemIo io;
};

class UartWithoutLoopbackTest : public UartLoopbackTest {
 protected:
  UartWithoutLoopbackTest() { loopBack_ = false; }
};

TEST_F(UartLoopbackTest, EachAnswerBitIsTheComplementOfTheRtsBitSent) {
  SerialModemPorts ports({testing_support::kUartDevice}, io);
  ASSERT_EQ(ports.openNamedDevice(), 0);
  machine().ports = &ports;
  std::vector<std::string> words;
  for (int n = 1; n <= kChannels; ++n)
    words.emplace_back(channelTable[n].ControlWord.view());
  const std::size_t defaults = words.size();
  // The ends of the range, a single bit at either end, a short and an odd word (anything but
  // "0" sends a 1), and the word that switches RTS at every step.
  for (const char* w : {"000000000000", "111111111111", "111111111110", "011111111111", "0",
                        "1 1x1a1b0000", "101010101010"})
    words.emplace_back(w);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const std::vector<ModemCall> calls = exchangeTwice(word);
    EXPECT_EQ(rawValue, loopbackRaw(word)) << word;
    // Through the real driver: one call per line change and per status read, nothing else.
    EXPECT_EQ(static_cast<int>(calls.size()), fewestCalls(word)) << word;
    int reads = 0;
    for (const ModemCall& c : calls) {
      reads += c.request == ModemRequest::Get;
      if (c.request != ModemRequest::Get) {
        EXPECT_TRUE(c.bits == TIOCM_DTR || c.bits == TIOCM_RTS) << word << " " << c.bits;
      }
    }
    EXPECT_EQ(reads, 12) << word;
    if (i < defaults) {
      EXPECT_LE(calls.size(), 45u) << word;
    }
    EXPECT_EQ(uart_->lines() & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS) << word;
    EXPECT_TRUE(uart_->loopBackOn()) << word;
  }
  EXPECT_EQ(loopbackRaw("000000000000"), 1023.75);  // the derivation spans the whole range
  EXPECT_EQ(loopbackRaw("111101110001"), 256 + 128 + 64 + 4);
}

std::vector<std::uint8_t> stepsRun;
std::map<std::uint8_t, double> valueAtStep;
void recordStep(std::uint8_t channel) {
  stepsRun.push_back(channel);
  valueAtStep[channel] = channelTable[channel].value;
}

TEST_F(UartLoopbackTest, AScanOfEightChannelsOnTheStandardPortReadsEachOwnValue) {
  // No device named: port base 0x3F8 is the first PC serial port, /dev/ttyS0.
  SerialModemPorts ports({}, io);
  machine().ports = &ports;
  settings.portBase = 0x3F8;
  settings.channelCount = 8;
  stepsRun.clear();
  valueAtStep.clear();
  scanChannels(recordStep);  // the first exchange opens the port and starts from its lines
  io.calls.clear();
  stepsRun.clear();
  scanChannels(recordStep);
  ASSERT_EQ(stepsRun, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  int calls = 0;
  for (std::uint8_t n = 1; n <= 8; ++n) {
    const std::string_view word = channelTable[n].ControlWord.view();
    EXPECT_DOUBLE_EQ(valueAtStep[n], loopbackRaw(word) / 1023.0 * 5.0) << int{n};
    calls += 2 * fewestCalls(word);
  }
  EXPECT_EQ(static_cast<int>(io.calls.size()), calls);
  // Channel 1 sends 1,0,0,0,1,1,1,0,1,1,1,1 in step order: 256 + 128 + 64 + 4 comes back.
  // Channel 8, read last, sends a single 0 in step 8, worth 4.
  EXPECT_EQ(valueAtStep[1], 452 / 1023.0 * 5.0);
  EXPECT_EQ(rawValue, 4);
  EXPECT_EQ(ports.readPort(0x3FC) & 3, 3);  // DTR and RTS on after the exchange
}

TEST_F(UartLoopbackTest, TheProgramReadsTheLoopbackValuesHeadless) {
  const testing_support::TempFolder folder("uart");
  const fs::path& dir = folder.path();
  // The options form with 8 channels ("Anzahl Mess-Kanäle"), the rest as it is, saved. Alt-E
  // starts a run; its first sample comes at the next full minute.
  std::ofstream(dir / "s.script") << testing_support::formScript({{8, "8"}})
                                  << "key alt-e\nwait 1m\nsnapshot running\nkey alt-x\n";
  const testing_support::ProgramResult run = testing_support::runProgram(
      dir, "s.script", std::string("--converter serial:") + testing_support::kUartDevice);
  const std::string screen = testing_support::readFile(dir / "running.txt");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0) << run.errors;
  for (int n = 1; n <= kChannels; ++n) {
    char line[48];
    std::snprintf(line, sizeof line, "Kanal%d: %.10f Volt", n,
                  loopbackRaw(channelTable[n].ControlWord.view()) / 1023.0 * 5.0);
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  EXPECT_TRUE(uart_->loopBackOn()) << "the program must leave the loop-back bit alone";
}

// An 8250 reads bit 4 of its control register as loop-back; the backend keeps that bit, like
// OUT1 and OUT2, in the shadow only. A looped-back port stays looped back whatever the program
// writes there.
TEST_F(UartLoopbackTest, TheProgramsControlBitsNeverReachTheLoopBack) {
  SerialModemPorts ports({testing_support::kUartDevice}, io);
  ASSERT_EQ(ports.openNamedDevice(), 0);
  machine().ports = &ports;
  const int found = uart_->lines();
  ports.writePort(0x2FC, 0x03);  // loop-back, OUT1 and OUT2 off
  exchangeTwice("111101110001");
  EXPECT_EQ(rawValue, 452);
  EXPECT_EQ(ports.readPort(0x2FC), 0x03);
  EXPECT_TRUE(uart_->loopBackOn());
  EXPECT_EQ(uart_->lines() & (TIOCM_OUT1 | TIOCM_OUT2), found & (TIOCM_OUT1 | TIOCM_OUT2));
}

TEST_F(UartWithoutLoopbackTest, TheProgramNeverSwitchesLoopBackOn) {
  SerialModemPorts ports({testing_support::kUartDevice}, io);
  ASSERT_EQ(ports.openNamedDevice(), 0);
  machine().ports = &ports;
  const int found = uart_->lines();
  ports.writePort(0x2FC, 0xFF);  // loop-back, OUT1, OUT2 and bits 5 to 7 on
  exchangeTwice("111101110001");
  EXPECT_EQ(ports.readPort(0x2FC), 0xFF);
  EXPECT_FALSE(uart_->loopBackOn());
  EXPECT_EQ(uart_->lines() & (TIOCM_OUT1 | TIOCM_OUT2), found & (TIOCM_OUT1 | TIOCM_OUT2));
}

}  // namespace
