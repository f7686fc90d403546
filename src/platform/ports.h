// Byte access to x86 I/O ports, answered by a port backend (simulated converter, serial lines).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The most exchanges one scan makes: two for each of the channel table's 8 channels.
inline constexpr std::size_t kMostScanExchanges = 16;

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  virtual std::uint8_t readPort(std::uint16_t address) = 0;
  virtual void writePort(std::uint16_t address, std::uint8_t value) = 0;

  // A backend whose converter is a model may take one whole converter exchange at once instead
  // of its 88 register accesses. `sent` holds the 12 RTS levels of the data phases in step
  // order (step 1 in bit 11, 1 = RTS on). When the backend takes it, its registers and its
  // converter end exactly as those accesses at `base` (modem control base + 4, status base +
  // 6) would leave them, `answer` holds the 12 answer bits the status reads would give (step 1
  // in bit 11, 1 = CTS off) and the result is true; no wall time needs to pass for a modelled
  // converter to settle. A backend on real lines never takes it (false: the exchange goes over
  // the registers).
  virtual bool takeWholeExchange(std::uint16_t /*base*/, std::uint16_t /*sent*/,
                                 std::uint16_t& /*answer*/) {
    return false;
  }

  // A backend whose link to the converter carries many line changes in one transfer (an FTDI
  // chip in synchronous bit-bang mode) may take a whole channel scan at once. `sent` holds the
  // RTS levels of each of the scan's `exchanges` exchanges in their order (as for
  // takeWholeExchange, two for each channel, at most kMostScanExchanges). When it takes them,
  // the backend has put every exchange on the wire in that order, each with its clock steps,
  // its RTS end pulse and the settle pause the backend was set up with after it, its lines
  // end as the exchanges' register accesses at `base` would leave them (DTR and RTS on),
  // `answers[i]` holds the 12 answer bits of exchange i (step 1 in bit 11, 1 = CTS off) and
  // the result is true. The wire time has passed by then. The system then runs each
  // exchange's arithmetic on its answer, in order, and the caller's per-channel steps between
  // them, as it does on the registers. False (every backend but a batching one): each
  // exchange goes on by itself.
  virtual bool takeWholeScan(std::uint16_t /*base*/, const std::uint16_t* /*sent*/,
                             std::size_t /*exchanges*/, std::uint16_t* /*answers*/) {
    return false;
  }

  // Reads since start that found no device or no converter behind the port (answered as an
  // empty bus, 0xFF): a sample taken while this grew read nothing real. 0 for a backend that
  // always answers.
  virtual std::uint64_t emptyBusReads() const { return 0; }
};

}  // namespace platform

// The system's port access. Without a backend every read sees an empty bus (0xFF).
std::uint8_t readPortByte(std::uint16_t address);
void writePortByte(std::uint16_t address, std::uint8_t value);
// One whole converter exchange at `base` where the backend takes it (PortBackend::
// takeWholeExchange); false without a backend or where it does not.
bool takeWholeExchangeAt(std::uint16_t base, std::uint16_t sent, std::uint16_t& answer);
// A whole channel scan at `base` where the backend takes it (PortBackend::takeWholeScan); false
// without a backend or where it does not.
bool takeWholeScanAt(std::uint16_t base, const std::uint16_t* sent, std::size_t exchanges,
                     std::uint16_t* answers);
