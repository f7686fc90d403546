// libftdi and libusb against an emulated FT232R (umockdev, as libusb's own tests do): the
// program finds it, detaches the kernel's driver, sets synchronous bit-bang mode, moves every
// scan as bulk transfers that the chip's model answers, and gives the adapter back at its end;
// its recording is the simulated converter's, byte for byte. And a USB serial adapter in
// umockdev's sysfs, whose driver the program names.
#include <gtest/gtest.h>

#if defined(ORVENKA_HAVE_UMOCKDEV) && defined(ORVENKA_HAVE_FTDI)

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/ports/ftdi_model.h"
#include "hosts/ports/ftdi_stream.h"
#include "hosts/ports/simulated_converter.h"
#include "support/form_script.h"
#include "support/program_run.h"
#include "support/service_process.h"

namespace {

using hosts::ftdi::Ft232rModel;
using testing_support::linesOf;

// An FT232R's descriptors: device (0403:6001, bcdDevice 0600, strings 1 to 3), its one
// configuration with one vendor interface and the bulk endpoints 0x81 and 0x02 of 64 bytes.
constexpr const char* kDescriptors =
    "12010002000000080304016000060102030109022000010100a02d"
    "0904000002ffffff02070581024000000705020240000000";
constexpr const char* kSerial = "ORV00001";
constexpr const char* kProduct = "FT232R USB UART";

// The shell's words before the program that make it see `testbed` instead of the machine's
// devices and sysfs (the address sanitizer's runtime after the preload then).
std::string environmentOf(UMockdevTestbed* testbed) {
  gchar* root = umockdev_testbed_get_root_dir(testbed);
  std::string text = std::string("LD_PRELOAD=libumockdev-preload.so.0 UMOCKDEV_DIR='") + root +
                     "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
  g_free(root);
  return text;
}

// What the program asked of the chip, in order.
struct Seen {
  bool detached = false;           // the kernel's driver taken off the interface
  bool reattached = false;         // and given back
  std::vector<unsigned> bitModes;  // SET_BITMODE's values (mode << 8 | mask)
  int latencyMs = -1;
  bool resetBeforeBitMode = false;
  std::size_t bytesOut = 0;  // bulk OUT bytes taken
  std::size_t packetsIn = 0;
  std::vector<std::string> unhandled;
};

// The emulated adapter: a umockdev testbed with the FT232R on bus 1, its usbfs requests
// answered by the chip's model with the simulated converter on its pins. The handler runs on
// umockdev's own thread, for the program started with environment().
class EmulatedFt232r {
 public:
  explicit EmulatedFt232r(const hosts::SignalSet& signals)
      : lines_(signals),
        chip_(lines_),
        testbed_(umockdev_testbed_new()),
        handler_(umockdev_ioctl_base_new()) {
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
    attached_ =
        umockdev_testbed_attach_ioctl(testbed_, "/dev/bus/usb/001/002", handler_, nullptr) == TRUE;
    const std::string device = std::string(
                                   "P: /devices/pci0000:00/usb1/1-1\n"
                                   "N: bus/usb/001/002\n"
                                   "E: SUBSYSTEM=usb\n"
                                   "E: DRIVER=usb\n"
                                   "E: BUSNUM=001\n"
                                   "E: DEVNUM=002\n"
                                   "E: DEVNAME=/dev/bus/usb/001/002\n"
                                   "E: DEVTYPE=usb_device\n"
                                   "A: bConfigurationValue=1\\n\n"
                                   "A: busnum=1\\n\n"
                                   "A: devnum=2\\n\n"
                                   "A: speed=12\\n\n"
                                   "A: idVendor=0403\\n\n"
                                   "A: idProduct=6001\\n\n"
                                   "A: serial=") +
                               kSerial + "\\n\nH: descriptors=" + kDescriptors + "\n";
    added_ = umockdev_testbed_add_from_string(testbed_, device.c_str(), nullptr) == TRUE;
  }
  ~EmulatedFt232r() {
    for (UMockdevIoctlData* urb : done_)
      umockdev_ioctl_data_unref(urb);
    g_object_unref(handler_);
    g_object_unref(testbed_);
  }
  EmulatedFt232r(const EmulatedFt232r&) = delete;
  EmulatedFt232r& operator=(const EmulatedFt232r&) = delete;

  bool ready() const { return attached_ && added_; }
  // The environment of a program that sees this testbed instead of the machine's USB.
  std::string environment() const { return environmentOf(testbed_); }
  Seen seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Pulled out (every request fails with ENODEV, as the kernel's usbfs does) or back.
  void setUnplugged(bool unplugged) {
    std::lock_guard lock(mutex_);
    unplugged_ = unplugged;
    if (unplugged) chip_.reset();
  }

 private:
  static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* device = static_cast<EmulatedFt232r*>(self);
    std::lock_guard lock(device->mutex_);
    return device->handle(client) ? TRUE : FALSE;
  }

  bool handle(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (unplugged_ && request != USBDEVFS_REAPURB && request != USBDEVFS_REAPURBNDELAY &&
        request != USBDEVFS_DISCARDURB) {
      umockdev_ioctl_client_complete(client, -1, ENODEV);
      return true;
    }
    switch (request) {
      case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
        const guint32 caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                             USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
        std::memcpy(d->data, &caps, sizeof caps);
        umockdev_ioctl_data_unref(d);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
      }
      case USBDEVFS_CLAIMINTERFACE:
      case USBDEVFS_RELEASEINTERFACE:
      case USBDEVFS_CLEAR_HALT:
      case USBDEVFS_RESET:
      case USBDEVFS_RESETEP:
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
      case USBDEVFS_GETDRIVER: {
        if (driver_.empty()) {
          umockdev_ioctl_client_complete(client, -1, ENODATA);
          return true;
        }
        UMockdevIoctlData* d =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
        auto* get = reinterpret_cast<usbdevfs_getdriver*>(d->data);
        std::snprintf(get->driver, sizeof get->driver, "%s", driver_.c_str());
        umockdev_ioctl_data_unref(d);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
      }
      case USBDEVFS_DISCONNECT_CLAIM:
        seen_.detached = seen_.detached || driver_ == "ftdi_sio";
        driver_ = "usbfs";
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
      case USBDEVFS_IOCTL: {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
        const int code = reinterpret_cast<usbdevfs_ioctl*>(d->data)->ioctl_code;
        umockdev_ioctl_data_unref(d);
        if (code == static_cast<int>(USBDEVFS_DISCONNECT)) {
          seen_.detached = true;
          driver_.clear();
          umockdev_ioctl_client_complete(client, 0, 0);
        } else if (code == static_cast<int>(USBDEVFS_CONNECT)) {
          seen_.reattached = true;
          driver_ = "ftdi_sio";
          umockdev_ioctl_client_complete(client, 1, 0);  // the kernel: 1, a driver bound
        } else {
          umockdev_ioctl_client_complete(client, -1, ENOTTY);
        }
        return true;
      }
      case USBDEVFS_SUBMITURB:
        return submit(client, arg);
      case USBDEVFS_REAPURB:
      case USBDEVFS_REAPURBNDELAY: {
        if (done_.empty()) {
          umockdev_ioctl_client_complete(client, -1, EAGAIN);
          return true;
        }
        UMockdevIoctlData* urb = done_.front();
        done_.pop_front();
        UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(pointer, 0, urb);
        umockdev_ioctl_data_unref(pointer);
        umockdev_ioctl_data_unref(urb);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
      }
      case USBDEVFS_DISCARDURB:
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
      default:
        seen_.unhandled.push_back(std::to_string(request));
        return false;
    }
  }

  // A URB done at once: its data and lengths are written back with the submit, and the reap
  // hands it back.
  bool submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                    static_cast<gsize>(urb->buffer_length), nullptr);
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer->data);
    const std::size_t length = static_cast<std::size_t>(urb->buffer_length);
    urb->status = 0;
    urb->actual_length = 0;
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && length >= 8) {
      control(bytes, length, *urb);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x02) {
      const std::size_t taken = chip_.write(std::span(bytes, length));
      seen_.bytesOut += taken;
      urb->actual_length = static_cast<int>(taken);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x81) {
      // Packets until a short one ends the transfer, or the buffer has no room for another.
      std::size_t at = 0;
      while (length - at >= hosts::ftdi::kPacketBytes) {
        const std::size_t n = chip_.readPacket(std::span(bytes + at, length - at));
        ++seen_.packetsIn;
        at += n;
        if (n < hosts::ftdi::kPacketBytes) break;
      }
      urb->actual_length = static_cast<int>(at);
    } else {
      urb->status = -EPIPE;
    }
    umockdev_ioctl_data_unref(buffer);
    done_.push_back(urbData);
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
  }

  // A control transfer: the setup packet, then its data stage.
  void control(std::uint8_t* bytes, std::size_t length, usbdevfs_urb& urb) {
    const std::uint8_t type = bytes[0];
    const std::uint8_t request = bytes[1];
    const unsigned value = bytes[2] | (bytes[3] << 8);
    const std::size_t wanted = std::min<std::size_t>(bytes[6] | (bytes[7] << 8), length - 8);
    std::uint8_t* data = bytes + 8;
    if (type == 0x40) {  // FTDI's vendor requests, host to device
      if (request == 0x00 && value == 0) {
        chip_.reset();
        resetSeen_ = true;
      } else if (request == 0x09) {
        seen_.latencyMs = static_cast<int>(value & 0xFF);
      } else if (request == 0x0B) {
        if (seen_.bitModes.empty()) seen_.resetBeforeBitMode = resetSeen_;
        seen_.bitModes.push_back(value);
        chip_.setBitMode(static_cast<std::uint8_t>(value & 0xFF),
                         static_cast<std::uint8_t>(value >> 8));
      }
      return;
    }
    if (type == 0xC0) {  // vendor requests, device to host: zeros
      std::memset(data, 0, wanted);
      urb.actual_length = static_cast<int>(wanted);
      return;
    }
    if (type == 0x80 && request == 6 && (value >> 8) == 3) {  // GET_DESCRIPTOR, a string
      const unsigned index = value & 0xFF;
      std::vector<std::uint8_t> descriptor;
      if (index == 0) {
        descriptor = {4, 3, 0x09, 0x04};  // English (US)
      } else {
        const char* text = index == 1 ? "FTDI" : index == 2 ? kProduct : kSerial;
        descriptor = {static_cast<std::uint8_t>(2 + 2 * std::strlen(text)), 3};
        for (const char* c = text; *c != '\0'; ++c) {
          descriptor.push_back(static_cast<std::uint8_t>(*c));
          descriptor.push_back(0);
        }
      }
      const std::size_t n = std::min(wanted, descriptor.size());
      std::memcpy(data, descriptor.data(), n);
      urb.actual_length = static_cast<int>(n);
      return;
    }
    urb.status = -EPIPE;  // a stall: no such request
  }

  std::mutex mutex_;
  hosts::SimulatedConverterPorts lines_;
  Ft232rModel chip_;
  UMockdevTestbed* testbed_;
  UMockdevIoctlBase* handler_;
  bool attached_ = false;
  bool added_ = false;
  std::deque<UMockdevIoctlData*> done_;
  std::string driver_ = "ftdi_sio";
  bool resetSeen_ = false;
  bool unplugged_ = false;
  Seen seen_;
};

// Eight channels of fixed voltages that set many answer bits.
hosts::SignalSet eightConstants() {
  hosts::SignalSet signals{};
  const double volts[8] = {0.1, 0.77, 1.5, 2.2, 2.9, 3.33, 4.1, 4.99};
  for (int k = 0; k < 8; ++k)
    signals[static_cast<std::size_t>(k)] =
        hosts::Signal{hosts::SignalKind::Constant, volts[k], 0, 0};
  return signals;
}
constexpr const char* kEightConstants =
    "--sim 1=const:0.1,2=const:0.77,3=const:1.5,4=const:2.2,5=const:2.9,6=const:3.33,"
    "7=const:4.1,8=const:4.99";

TEST(FtdiUsb, AWholeRunOnTheEmulatedChipRecordsWhatTheSimulatedConverterDoes) {
  EmulatedFt232r adapter(eightConstants());
  ASSERT_TRUE(adapter.ready()) << "the testbed did not take the device";
  const testing_support::TempFolder folder("ftdi-usb");
  // 8 channels, unit "s": 601 samples in 6.01 s of the virtual clock.
  std::ofstream(folder.path() / "run.script")
      << testing_support::formScript({{8, "8"}, {11, "s"}}) + "key alt-e\nwait 7s\nquit\n";
  const std::string script = "run.script";
  const testing_support::ProgramResult sim = testing_support::runProgram(
      folder.path(), script, std::string(kEightConstants) + " --record sim.csv");
  ASSERT_EQ(sim.status, 0) << sim.errors;
  const testing_support::ProgramResult ftdi = testing_support::runProgram(
      folder.path(), script,
      std::string(kEightConstants) + " --converter ftdi --ftdi-settle 0 --record ftdi.csv",
      adapter.environment());
  ASSERT_EQ(ftdi.status, 0) << ftdi.errors;
  const std::string recorded = testing_support::readFile(folder.path() / "ftdi.csv");
  EXPECT_EQ(testing_support::linesOf(recorded).size(), 602u) << "a header and 601 samples";
  EXPECT_EQ(recorded, testing_support::readFile(folder.path() / "sim.csv"));

  const Seen seen = adapter.seen();
  EXPECT_TRUE(seen.detached) << "the kernel's driver taken off";
  EXPECT_TRUE(seen.reattached) << "and given back at the end";
  EXPECT_TRUE(seen.resetBeforeBitMode);
  EXPECT_EQ(seen.latencyMs, 1);
  ASSERT_GE(seen.bitModes.size(), 2u);
  EXPECT_EQ(seen.bitModes.front(), 0x0400u | hosts::ftdi::kOutputMask) << "sync bit-bang, 0x15";
  EXPECT_EQ(seen.bitModes.back(), 0x0000u) << "back in serial mode at the end";
  // Every sample's 16 exchanges of 26 bytes padded to 7 chunks of 62, each back in one full
  // packet, and the lines' rest at the start.
  EXPECT_EQ(seen.bytesOut, 601u * 7u * 62u + 1u);
  EXPECT_EQ(seen.packetsIn, 601u * 7u + 1u);
  EXPECT_TRUE(seen.unhandled.empty()) << seen.unhandled.front();
}

TEST(FtdiUsb, ARuntimeErrorGivesTheAdapterBackToo) {
  EmulatedFt232r adapter(eightConstants());
  ASSERT_TRUE(adapter.ready());
  const testing_support::TempFolder folder("ftdi-error");
  // A file size limit of a few kilobytes stands in for a full disk: runtime error 101.
  std::ofstream(folder.path() / "run.script")
      << testing_support::formScript({{8, "8"}, {11, "s"}}) + "key alt-e\nwait 7s\nquit\n";
  const testing_support::ProgramResult run = testing_support::runProgram(
      folder.path(), "run.script",
      std::string(kEightConstants) + " --converter ftdi --record voll.csv",
      "ulimit -f 4 && " + adapter.environment());
  EXPECT_EQ(run.status, 101) << run.errors;
  const Seen seen = adapter.seen();
  EXPECT_TRUE(seen.detached);
  EXPECT_TRUE(seen.reattached) << "the kernel's driver back after the error";
  ASSERT_FALSE(seen.bitModes.empty());
  EXPECT_EQ(seen.bitModes.back(), 0x0000u) << "the chip back in serial mode";
}

// Waits (bounded) until `done` says so.
bool within20s(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(FtdiUsb, AServicesAdapterPulledOutStopsTheRunUntilItIsBack) {
  EmulatedFt232r adapter(eightConstants());
  ASSERT_TRUE(adapter.ready());
  const testing_support::TempFolder folder("ftdi-service");
  const std::filesystem::path& dir = folder.path();
  testing_support::writeServiceOptions(dir / "run.opt", "s", 2);
  testing_support::ServiceProcess service(dir, adapter.environment(),
                                          "--service --converter ftdi --record run.csv");
  const auto recorded = [&] { return linesOf(testing_support::readFile(dir / "run.csv")).size(); };
  const auto told = [&](std::string_view text) {
    return within20s([&] {
      return testing_support::readFile(dir / "stderr.log").find(text) != std::string::npos;
    });
  };
  ASSERT_TRUE(within20s([&] { return recorded() > 5; }))
      << testing_support::readFile(dir / "stderr.log");
  adapter.setUnplugged(true);
  ASSERT_TRUE(told("Wandler ftdi fehlt: Messungen werden gezählt, nicht aufgezeichnet"));
  adapter.setUnplugged(false);
  ASSERT_TRUE(told("Wandler ftdi wieder da nach "));
  const std::size_t before = recorded();
  ASSERT_TRUE(within20s([&] { return recorded() > before + 5; }));
  const int status = service.stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Every line holds the converter's readings, none the empty bus's; two runs, each from Nr 0.
  const std::vector<std::string> lines = linesOf(testing_support::readFile(dir / "run.csv"));
  char first[40];
  std::snprintf(first, sizeof first, "%.17g", 82 / 4.0 * 5.0 / 1023.0);  // 0.1 V
  int starts = 0;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> f = testing_support::csvFields(lines[k]);
    ASSERT_EQ(f.size(), 11u) << lines[k];
    EXPECT_EQ(f[3], first) << "line " << k + 1 << ": " << lines[k];
    starts += f[2] == "0" && f[1] != "0";
  }
  EXPECT_EQ(starts, 2);
  const Seen seen = adapter.seen();
  EXPECT_TRUE(seen.reattached);
  EXPECT_EQ(seen.bitModes.back(), 0x0000u);
}

TEST(FtdiUsb, TheListNamesTheEmulatedAdapter) {
  EmulatedFt232r adapter(eightConstants());
  ASSERT_TRUE(adapter.ready());
  const testing_support::TempFolder folder("ftdi-list");
  const testing_support::ProgramResult run =
      testing_support::runCommand(folder.path(), "--list-converters", adapter.environment());
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string out = testing_support::readFile(folder.path() / "stdout.log");
  EXPECT_NE(out.find(std::string("  0403:6001 ") + kSerial + " (" + kProduct + ")\n"),
            std::string::npos)
      << out;
}

TEST(FtdiUsb, AnAdapterThatIsNotThereIsOneLineAndStatus2) {
  EmulatedFt232r adapter(eightConstants());
  ASSERT_TRUE(adapter.ready());
  const testing_support::TempFolder folder("ftdi-absent");
  std::ofstream(folder.path() / "quit.script") << "quit\n";
  const testing_support::ProgramResult run = testing_support::runProgram(
      folder.path(), "quit.script", "--converter ftdi:ANDERER1", adapter.environment());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors,
            "orvenka: --converter: FTDI-Adapter nicht gefunden (Seriennummer ANDERER1)\n");
}

// A USB serial adapter as the kernel shows it: the port device under the adapter's interface
// with `driver` bound, its tty ttyUSB0 below, and /dev/ttyUSB0 whose modem-line ioctls the
// handler answers (the lines at rest).
class EmulatedSerialAdapter {
 public:
  explicit EmulatedSerialAdapter(const std::string& driver)
      : testbed_(umockdev_testbed_new()), handler_(umockdev_ioctl_base_new()) {
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
    const std::string port = "/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0";
    // The links as the kernel makes them: the port's driver, the tty's device.
    const std::string devices = "P: " + port + "\nE: SUBSYSTEM=usb-serial\nE: DRIVER=" + driver +
                                "\nL: driver=../../../../../../bus/usb-serial/drivers/" + driver +
                                "\n\nP: " + port +
                                "/tty/ttyUSB0\nN: ttyUSB0\nL: device=../..\nE: SUBSYSTEM=tty\n"
                                "E: DEVNAME=/dev/ttyUSB0\nE: MAJOR=188\nE: MINOR=0\n";
    ready_ = umockdev_testbed_attach_ioctl(testbed_, "/dev/ttyUSB0", handler_, nullptr) == TRUE &&
             umockdev_testbed_add_from_string(testbed_, devices.c_str(), nullptr) == TRUE;
  }
  ~EmulatedSerialAdapter() {
    g_object_unref(handler_);
    g_object_unref(testbed_);
  }
  EmulatedSerialAdapter(const EmulatedSerialAdapter&) = delete;
  EmulatedSerialAdapter& operator=(const EmulatedSerialAdapter&) = delete;

  bool ready() const { return ready_; }
  std::string environment() const { return environmentOf(testbed_); }

 private:
  static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    if (request == TIOCMGET) {
      UMockdevIoctlData* d = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                         sizeof(int), nullptr);
      const int lines = TIOCM_DTR | TIOCM_RTS;
      std::memcpy(d->data, &lines, sizeof lines);
      umockdev_ioctl_data_unref(d);
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    }
    if (request == TIOCMBIS || request == TIOCMBIC) {
      umockdev_ioctl_client_complete(client, 0, 0);
      return TRUE;
    }
    return FALSE;
  }

  UMockdevTestbed* testbed_;
  UMockdevIoctlBase* handler_;
  bool ready_ = false;
};

TEST(SerialDriverInSysfs, TheProgramNamesWhatTheAdaptersDriverCanDo) {
  struct Case {
    const char* driver;
    const char* says;  // the start of standard error, empty for nothing at all
  };
  const Case cases[] = {
      {"ch341-uart",
       "orvenka: Warnung: /dev/ttyUSB0 hängt am Treiber ch341-uart, der CTS so meldet"},
      {"pl2303", "orvenka: Warnung: /dev/ttyUSB0 hängt am Treiber pl2303"},
      {"ftdi_sio",
       "orvenka: Hinweis: /dev/ttyUSB0 ist ein FTDI-Adapter (ftdi_sio); mit --converter ftdi"},
      {"cp210x", ""},
  };
  for (const Case& c : cases) {
    EmulatedSerialAdapter adapter(c.driver);
    ASSERT_TRUE(adapter.ready()) << c.driver;
    const testing_support::TempFolder folder("serial-driver");
    std::ofstream(folder.path() / "quit.script") << "quit\n";
    const testing_support::ProgramResult run = testing_support::runProgram(
        folder.path(), "quit.script", "--converter serial:/dev/ttyUSB0", adapter.environment());
    EXPECT_EQ(run.status, 0) << c.driver << ": " << run.errors;
    if (*c.says == '\0') {
      EXPECT_EQ(run.errors, "") << c.driver;
    } else {
      EXPECT_TRUE(run.errors.starts_with(c.says)) << c.driver << ": " << run.errors;
    }
  }
}

}  // namespace

#else

namespace {

// Why the emulated devices are not there in this build.
const char* emulationMissing() {
#if !defined(ORVENKA_HAVE_FTDI)
  return "built without libftdi (libftdi1-dev), which the emulated USB tests come with";
#else
  return "umockdev not found (Debian umockdev, libumockdev-dev): no emulated USB or sysfs";
#endif
}

}  // namespace

TEST(FtdiUsb, AgainstAnEmulatedFt232r) {
  GTEST_SKIP() << emulationMissing();
}

TEST(SerialDriverInSysfs, TheProgramNamesWhatTheAdaptersDriverCanDo) {
  GTEST_SKIP() << emulationMissing();
}

#endif
