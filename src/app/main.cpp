// The program: reads the command line, builds one host and its converter, and runs the system.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "app/report_error.h"
#include "app/sample_recorder.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/port_backends.h"
#if defined(ORVENKA_HAVE_TERMINAL)
#include "hosts/terminal/terminal_host.h"
#endif
#if defined(ORVENKA_HAVE_SDL2)
#include "hosts/window/window_host.h"
#endif
#include "platform/machine.h"

namespace {

int usageError(const std::string& error) {
  app::reportError(error);
  std::fputs(app::usageText(), stderr);
  return 2;
}

// Builds the converter of --converter and --sim and installs it for every display. A malformed
// signal or a named device that does not open is a bad option: message, usage, exit status 2,
// before any screen is touched. A standard device that does not open is only a warning there.
bool installPorts(const app::CommandLine& cl, std::unique_ptr<platform::PortBackend>& ports) {
  std::string error;
  std::string warning;
  ports = hosts::makePortBackend(cl.converter, cl.sim, error, &warning);
  if (!ports) {
    usageError(error);
    return false;
  }
  if (!warning.empty()) app::reportError(warning);
  platform::machine().ports = ports.get();
  return true;
}

int runHeadless(const app::CommandLine& cl) {
  std::string text;
  if (!cl.script.empty()) {
    std::ifstream in(cl.script, std::ios::binary);
    if (!in) return usageError("Skript " + cl.script + " lässt sich nicht lesen");
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  hosts::Script script;
  std::string error;
  if (!hosts::parseScript(text, script, error)) {
    app::reportError(cl.script + ": " + error);
    return 2;
  }
  hosts::HeadlessHost::Options options;
  options.startHundredths = cl.clockHundredths;
  options.snapshotDir = cl.snapshotDir;
  hosts::HeadlessHost host(options, std::move(script));
  host.start();
  return app::runProgram(host);
}

int runTerminal() {
#if defined(ORVENKA_HAVE_TERMINAL)
  hosts::TerminalHost host;
  std::string error;
  if (!host.start(error)) {
    app::reportError(error);
    return 2;
  }
  return app::runProgram(host);
#else
  return usageError(
      "--display terminal: ohne ncursesw gebaut (libncurses-dev installieren, neu bauen)");
#endif
}

int runWindow() {
#if defined(ORVENKA_HAVE_SDL2)
  hosts::WindowHost host;
  std::string error;
  if (!host.start(error)) {
    app::reportError(error);
    return 2;
  }
  return app::runProgram(host);
#else
  return usageError("--display window: ohne SDL2 gebaut (libsdl2-dev installieren, neu bauen)");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  app::CommandLine cl;
  std::string error;
  if (!app::parseCommandLine(argc, argv, cl, error)) return usageError(error);
  if (cl.help) {
    std::printf("Orvenka: Messwerterfassung mit einem seriellen 8-Kanal-Wandler.\n\n%s",
                app::usageText());
    return 0;
  }
  if (cl.version) {
    std::printf("orvenka %s (Orvenka V1.003)\n", ORVENKA_VERSION);
    return 0;
  }
  if (!cl.display && !(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    return usageError("kein Terminal an Ein- und Ausgabe: --display headless oder window wählen");
  }
  std::unique_ptr<platform::PortBackend> ports;
  if (!installPorts(cl, ports)) return 2;
  // Opened before any screen is touched; closed when main returns.
  app::SampleRecorder recorder;
  if (!cl.record.empty() && !app::startRecording(recorder, cl.record)) return 2;
  switch (cl.display.value_or(app::Display::Terminal)) {
    case app::Display::Headless:
      return runHeadless(cl);
    case app::Display::Terminal:
      return runTerminal();
    case app::Display::Window:
      return runWindow();
  }
  return 2;
}
