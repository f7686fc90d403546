// Choosing and building the port backend of the command line.
#include "hosts/ports/port_backends.h"

#include <cerrno>
#include <cstring>

#include "hosts/ports/converter_kinds.h"
#include "hosts/ports/serial_drivers.h"
#include "hosts/ports/sim_signals.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/errno_text.h"

namespace hosts {

namespace {

// "DEVICE lässt sich nicht öffnen: REASON", with a hint for the usual causes.
std::string openFailure(const std::string& device, int code) {
  std::string text = device + " lässt sich nicht öffnen: " + platform::errnoText(code);
  // The code may come from open(2) itself or from reading the modem lines just after it. A regular
  // file, for instance, opens well and only then fails with ENOTTY, so both stages need their hint
  // here.
  if (code == EACCES || code == EPERM) text += " (Mitglied der Gruppe dialout?)";
  if (code == ENOTTY || code == EINVAL) text += " (keine serielle Schnittstelle)";
  return text;
}

}  // namespace

// A return of 0 from openDeviceAt also covers a base that picks no device, so such a base gives no
// warning.
std::string openStartDevice(SerialModemPorts& ports, std::uint16_t base) {
  const int code = ports.openDeviceAt(base);
  if (code == 0) return {};
  return "Warnung: " + openFailure(ports.deviceAt(base), code) +
         "; bis es sich öffnen lässt, liest jeder Kanal 0 V (anderer Port im "
         "Optionsformular oder --converter serial:GERÄT)";
}

std::unique_ptr<platform::PortBackend> makePortBackend(std::string_view converter,
                                                       std::string_view sim, std::string& error,
                                                       std::string* warning, bool* deviceFailed) {
  if (warning) warning->clear();
  if (deviceFailed) *deviceFailed = false;
  SignalSet signals = defaultSignals();
  if (!sim.empty() && !parseSimSignals(sim, signals, error)) return nullptr;
  const std::optional<ConverterKind> kind = converterKind(converter);
  if (kind == ConverterKind::Sim) return std::make_unique<SimulatedConverterPorts>(signals, true);
  if (kind == ConverterKind::None) return std::make_unique<SimulatedConverterPorts>(signals, false);
  SerialModemPorts::Options options;
  if (kind == ConverterKind::SerialDevice)
    options.device = std::string(converterArgument(converter));
  else if (kind != ConverterKind::Serial) {
    error = "--converter: unbekannter Wandler '" + std::string(converter) + "'";
    return nullptr;
  }
  auto ports = std::make_unique<SerialModemPorts>(options);
  if (!options.device.empty()) {
    if (const int code = ports->openNamedDevice(); code != 0) {
      error = "--converter: " + openFailure(options.device, code);
      if (deviceFailed) *deviceFailed = true;
      return nullptr;
    }
    // A USB adapter's driver says what it can do on the modem lines.
    if (warning) *warning = driverAdvice(options.device, ttyDriver(options.device));
  } else {
    const std::string startWarning = openStartDevice(*ports);
    if (warning) *warning = startWarning;
  }
  return ports;
}

}  // namespace hosts
