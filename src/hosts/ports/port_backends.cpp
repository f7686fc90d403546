// Choosing and building the port backend of the command line.
#include "hosts/ports/port_backends.h"

#include <cerrno>
#include <cstring>

#include "hosts/ports/serial_modem_ports.h"
#include "hosts/ports/sim_signals.h"
#include "hosts/ports/simulated_converter.h"

namespace hosts {

std::unique_ptr<platform::PortBackend> makePortBackend(std::string_view converter,
                                                       std::string_view sim, std::string& error) {
  SignalSet signals = defaultSignals();
  if (!sim.empty() && !parseSimSignals(sim, signals, error)) return nullptr;
  if (converter == "sim") return std::make_unique<SimulatedConverterPorts>(signals, true);
  if (converter == "none") return std::make_unique<SimulatedConverterPorts>(signals, false);
  SerialModemPorts::Options options;
  if (converter.substr(0, 7) == "serial:")
    options.device = std::string(converter.substr(7));
  else if (converter != "serial") {
    error = "--converter: unbekannter Wandler '" + std::string(converter) + "'";
    return nullptr;
  }
  auto ports = std::make_unique<SerialModemPorts>(options);
  if (!options.device.empty()) {
    if (const int code = ports->openNamedDevice(); code != 0) {
      error = "--converter: " + options.device + " lässt sich nicht öffnen: " + std::strerror(code);
      if (code == EACCES) error += " (Mitglied der Gruppe dialout?)";
      if (code == ENOTTY || code == EINVAL) error += " (keine serielle Schnittstelle)";
      return nullptr;
    }
  }
  return ports;
}

}  // namespace hosts
