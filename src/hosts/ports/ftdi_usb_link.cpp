// The FTDI adapters through libftdi (only in the module orvenka-ftdi.so): opening one in
// synchronous bit-bang mode, moving the pin bytes and their samples, giving it back.
#include <ftdi.h>
#include <libusb.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hosts/ports/ftdi_link.h"
#include "hosts/ports/ftdi_stream.h"

namespace hosts {

namespace {

// Each bulk transfer waits at most this long; a transfer's samples at most kReadBoundMs.
constexpr int kTransferTimeoutMs = 200;
constexpr std::int64_t kReadBoundMs = 500;

std::string failureOf(ftdi_context* ftdi, const char* what) {
  return std::string("FTDI-Adapter: ") + what + ": " + ftdi_get_error_string(ftdi);
}

// The adapter's id and serial number, "0403:6001 A1B2C3D4".
std::string nameOf(ftdi_context* ftdi, libusb_device* device, std::string* serialOut = nullptr,
                   std::string* descriptionOut = nullptr) {
  libusb_device_descriptor descriptor{};
  libusb_get_device_descriptor(device, &descriptor);
  char manufacturer[128] = "", description[128] = "", serial[128] = "";
  ftdi_usb_get_strings2(ftdi, device, manufacturer, sizeof manufacturer, description,
                        sizeof description, serial, sizeof serial);
  if (serialOut) *serialOut = serial;
  if (descriptionOut) *descriptionOut = description;
  char id[16];
  std::snprintf(id, sizeof id, "%04x:%04x", descriptor.idVendor, descriptor.idProduct);
  return std::string(id) + (serial[0] ? std::string(" ") + serial : std::string());
}

class UsbLink final : public FtdiLink {
 public:
  explicit UsbLink(const FtdiSelector& selector) : selector_(selector) {}
  ~UsbLink() override { close(); }
  UsbLink(const UsbLink&) = delete;
  UsbLink& operator=(const UsbLink&) = delete;

  bool open(std::string& error);
  void close();

  bool transfer(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples,
                std::string& error) override;
  bool reopen(std::string& error) override {
    close();
    return open(error);
  }

 private:
  bool setUp(std::string& error);

  FtdiSelector selector_;
  ftdi_context* ftdi_ = nullptr;
  bool opened_ = false;
};

bool UsbLink::open(std::string& error) {
  ftdi_ = ftdi_new();
  if (ftdi_ == nullptr) {
    error = "FTDI-Adapter: libftdi startet nicht";
    return false;
  }
  // The kernel's serial driver (ftdi_sio) is detached when the interface is claimed and given
  // back by libusb when it is released at the close.
  ftdi_->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
  ftdi_set_interface(ftdi_, INTERFACE_A);
  ftdi_device_list* devices = nullptr;
  const int found = ftdi_usb_find_all(ftdi_, &devices, selector_.vendor, selector_.product);
  if (found < 0) {
    error = failureOf(ftdi_, "USB nicht lesbar");
    close();
    return false;
  }
  libusb_device* chosen = nullptr;
  unsigned matching = 0;
  for (ftdi_device_list* d = devices; d != nullptr; d = d->next) {
    std::string serial;
    nameOf(ftdi_, d->dev, &serial);
    if (!selector_.serial.empty() && serial != selector_.serial) continue;
    if (matching++ == selector_.index) {
      chosen = d->dev;
      break;
    }
  }
  if (chosen == nullptr) {
    ftdi_list_free(&devices);
    error = "FTDI-Adapter nicht gefunden";
    if (!selector_.serial.empty()) error += " (Seriennummer " + selector_.serial + ")";
    if (matching > 0) error += " (nur " + std::to_string(matching) + " passende)";
    close();
    return false;
  }
  const int opened = ftdi_usb_open_dev(ftdi_, chosen);
  ftdi_list_free(&devices);
  if (opened < 0) {
    error = failureOf(ftdi_, "lässt sich nicht öffnen");
    close();
    return false;
  }
  opened_ = true;
  if (!setUp(error)) {
    close();
    return false;
  }
  return true;
}

bool UsbLink::setUp(std::string& error) {
  ftdi_->usb_read_timeout = kTransferTimeoutMs;
  ftdi_->usb_write_timeout = kTransferTimeoutMs;
  if (ftdi_usb_reset(ftdi_) < 0) {
    error = failureOf(ftdi_, "Zurücksetzen");
    return false;
  }
  if (ftdi_set_latency_timer(ftdi_, ftdi::kLatencyMs) < 0) {
    error = failureOf(ftdi_, "Latenz");
    return false;
  }
  if (ftdi_write_data_set_chunksize(ftdi_, ftdi::kChunkBytes) < 0 ||
      ftdi_read_data_set_chunksize(ftdi_, ftdi::kPacketBytes) < 0) {
    error = failureOf(ftdi_, "Blockgröße");
    return false;
  }
  if (ftdi_set_bitmode(ftdi_, ftdi::kOutputMask, BITMODE_SYNCBB) < 0) {
    error = failureOf(ftdi_, "Bitbang-Modus");
    return false;
  }
  // In bit-bang mode libftdi takes the baud rate times 4 for the divisor.
  if (ftdi_set_baudrate(ftdi_, ftdi::kBaudRate) < 0) {
    error = failureOf(ftdi_, "Taktrate");
    return false;
  }
  if (ftdi_tcioflush(ftdi_) < 0) {
    error = failureOf(ftdi_, "Puffer leeren");
    return false;
  }
  // The lines' rest, DTR and RTS on, before the first exchange.
  std::uint8_t rest = ftdi::kRestPins;
  std::uint8_t sample = 0;
  return transfer(std::span(&rest, 1), std::span(&sample, 1), error);
}

void UsbLink::close() {
  if (ftdi_ == nullptr) return;
  if (opened_) {
    // The chip back in its serial mode, then the kernel's driver back on it.
    ftdi_set_bitmode(ftdi_, 0, BITMODE_RESET);
    ftdi_usb_close(ftdi_);
    opened_ = false;
  }
  ftdi_free(ftdi_);
  ftdi_ = nullptr;
}

bool UsbLink::transfer(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples,
                       std::string& error) {
  if (!opened_) {
    error = "FTDI-Adapter: nicht offen";
    return false;
  }
  const int size = static_cast<int>(bytes.size());
  if (ftdi_write_data(ftdi_, bytes.data(), size) != size) {
    error = failureOf(ftdi_, "Schreiben");
    close();
    return false;
  }
  // Every sample comes back, in short packets after the latency timer: read until all are
  // here, within a bound.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadBoundMs);
  std::size_t got = 0;
  while (got < samples.size()) {
    const int n =
        ftdi_read_data(ftdi_, samples.data() + got, static_cast<int>(samples.size() - got));
    if (n < 0) {
      error = failureOf(ftdi_, "Lesen");
      close();
      return false;
    }
    got += static_cast<std::size_t>(n);
    if (got < samples.size() && std::chrono::steady_clock::now() > until) {
      error = "FTDI-Adapter: " + std::to_string(samples.size() - got) +
              " Abtastwerte kamen nicht zurück";
      close();
      return false;
    }
  }
  return true;
}

class UsbAdapters final : public FtdiAdapters {
 public:
  std::unique_ptr<FtdiLink> open(const FtdiSelector& selector, std::string& error) override {
    auto link = std::make_unique<UsbLink>(selector);
    if (!link->open(error)) return nullptr;
    return link;
  }

  bool list(std::vector<std::string>& lines, std::string& error) override {
    ftdi_context* ftdi = ftdi_new();
    if (ftdi == nullptr) {
      error = "FTDI-Adapter: libftdi startet nicht";
      return false;
    }
    ftdi_device_list* devices = nullptr;
    const int found = ftdi_usb_find_all(ftdi, &devices, 0, 0);
    if (found < 0) {
      error = failureOf(ftdi, "USB nicht lesbar");
      ftdi_free(ftdi);
      return false;
    }
    for (ftdi_device_list* d = devices; d != nullptr; d = d->next) {
      std::string description;
      std::string line = nameOf(ftdi, d->dev, nullptr, &description);
      if (!description.empty()) line += " (" + description + ")";
      lines.push_back(line);
    }
    ftdi_list_free(&devices);
    ftdi_free(ftdi);
    return true;
  }
};

}  // namespace

}  // namespace hosts

hosts::FtdiAdapters* orvenka_ftdi_adapters() {
  static hosts::UsbAdapters adapters;
  return &adapters;
}
