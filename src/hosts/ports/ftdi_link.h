// What the FTDI backend needs of an adapter: which one (--converter ftdi[:...]), and a link
// that writes pin bytes and reads their samples back. libftdi's link is the module
// orvenka-ftdi.so (ftdi_usb_link.cpp); the model's is ftdi_model.h's.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hosts {

// The adapter of --converter ftdi[:SERIAL|:VID:PID[:INDEX]]: without either the first FTDI
// chip found (FT232R 0403:6001, FT2232H 6010, FT4232H 6011, FT232H 6014, FT-X 6015).
struct FtdiSelector {
  std::string serial;        // the chip's serial number, empty: any
  std::uint16_t vendor = 0;  // 0: FTDI's with the chips above
  std::uint16_t product = 0;
  unsigned index = 0;  // the INDEX-th (from 0) of the adapters that match
};

// Reads "" (any), "SERIAL" or "VID:PID[:INDEX]" (hexadecimal ids, a decimal index). False with
// `error` naming what is wrong.
bool parseFtdiSelector(std::string_view text, FtdiSelector& selector, std::string& error);

// An open adapter in synchronous bit-bang mode with the direction mask of ftdi_stream.h.
class FtdiLink {
 public:
  virtual ~FtdiLink() = default;
  // Writes `bytes` (at most ftdi::kChunkBytes) to the pins and reads back one sample for each
  // into `samples` (as long as `bytes`), within a bound. False with `error` when the adapter
  // fails (unplugged); the link is then closed until reopen() succeeds.
  virtual bool transfer(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples,
                        std::string& error) = 0;
  // Opens the same adapter again after a failure; false with `error` while it is away.
  virtual bool reopen(std::string& error) = 0;
};

// The adapters libftdi can reach: the module's one object.
class FtdiAdapters {
 public:
  virtual ~FtdiAdapters() = default;
  // Opens the adapter `selector` names, detaches the kernel's serial driver from it for as long
  // as the link lives (the link gives it back, the chip reset to its serial mode, when it is
  // destroyed) and sets it up: synchronous bit-bang, the byte rate and the latency timer of
  // ftdi_stream.h. nullptr with `error` when it does not open.
  virtual std::unique_ptr<FtdiLink> open(const FtdiSelector& selector, std::string& error) = 0;
  // One line for each FTDI adapter found: "VID:PID SERIAL (DESCRIPTION)"; false with `error`
  // when the bus cannot be read.
  virtual bool list(std::vector<std::string>& lines, std::string& error) = 0;
};

}  // namespace hosts

// The module's entry: its adapters, owned by the module (never unloaded).
extern "C" [[gnu::visibility("default")]] hosts::FtdiAdapters* orvenka_ftdi_adapters();
inline constexpr const char* kFtdiModule = "orvenka-ftdi.so";
inline constexpr const char* kFtdiEntry = "orvenka_ftdi_adapters";
