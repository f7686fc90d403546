// The program: reads the command line, builds one host and its converter, and runs the system.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/alarm.h"
#include "app/command_line.h"
#include "app/host_modules.h"
#include "app/program.h"
#include "app/read_file.h"
#include "app/recording_reader.h"
#include "app/recording_sidecar.h"
#include "app/render.h"
#include "app/report_error.h"
#include "app/sample_publisher.h"
#include "app/sample_recorder.h"
#include "app/start_settings.h"
#include "app/view/view_export.h"
#include "app/view/view_run.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/port_backends.h"
#include "hosts/ports/replay_converter.h"
#include "records/run_state.h"
#if defined(ORVENKA_HAVE_TERMINAL)
#include "hosts/terminal/image_module.h"
#include "hosts/terminal/terminal_host.h"
#endif
#if defined(ORVENKA_HAVE_SDL2)
#include "hosts/window/window_module.h"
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
bool installPorts(const app::CommandLine& cl, std::unique_ptr<platform::PortBackend>& ports,
                  std::unique_ptr<app::RecordingStream>& replayed, app::StartSettings& start) {
  std::string error;
  if (cl.converter.substr(0, 7) == "replay:") {
    // The recording's settings beside it, unless --options gives others.
    const std::string path = cl.converter.substr(7);
    app::RecordingOutline outline;
    if (!app::outlineRecordingFile(path, outline, error)) {
      app::reportError("--converter: " + error);
      return false;
    }
    // As for a render: a recording without a sample has nothing to replay.
    if (outline.samples == 0) {
      app::reportError("--converter: " + path + ", Zeile 2: keine Messung in der Aufzeichnung");
      return false;
    }
    const std::string beside = app::besideRecording(path, ".opt");
    if (cl.options.empty() && std::filesystem::exists(beside) && !start.load(beside, error)) {
      app::reportError("--converter: " + error);
      return false;
    }
    // Read as it is replayed: a recording of any length in the same memory.
    auto stream = std::make_unique<app::RecordingStream>();
    if (!stream->open(path, outline, 0, error)) {
      app::reportError("--converter: " + error);
      return false;
    }
    ports = std::make_unique<hosts::ReplayConverterPorts>(*stream);
    replayed = std::move(stream);
    platform::machine().ports = ports.get();
    return true;
  }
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

// A script longer than this is no script (/dev/zero, a wrong file) and is not read on.
constexpr std::size_t kLongestScript = std::size_t{64} << 20;

// What runs on the host: the system, or the viewer of a recording.
using RunOnHost = std::function<int(platform::Host&)>;

int runHeadless(const app::CommandLine& cl, const app::AlarmDetector* alarms,
                const RunOnHost& run = app::runProgram) {
  std::string text;
  if (!cl.script.empty()) {
    if (const int code = app::readWholeFile(cl.script, text, kLongestScript); code != 0) {
      return usageError("Skript " + cl.script + " lässt sich nicht lesen: " + std::strerror(code));
    }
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
  // With no run on, a turn without a key changes nothing but the loop's clock records.
  options.idle = [] { return RunState.empty(); };
  hosts::HeadlessHost host(options, std::move(script));
  host.start();
  const int status = run(host);
  // Headless, the alarms are only counted: the count is the run's last word.
  if (cl.alarm && alarms) app::reportError("Alarme: " + std::to_string(alarms->raised()));
  return status;
}

#if defined(ORVENKA_HAVE_TERMINAL)
hosts::GraphicsChoice terminalGraphics(app::Graphics graphics) {
  switch (graphics) {
    case app::Graphics::Auto:
      break;
    case app::Graphics::Kitty:
      return hosts::GraphicsChoice::Kitty;
    case app::Graphics::Sixel:
      return hosts::GraphicsChoice::Sixel;
    case app::Graphics::Cells:
      return hosts::GraphicsChoice::Cells;
    case app::Graphics::Blocks:
      return hosts::GraphicsChoice::Blocks;
  }
  return hosts::GraphicsChoice::Auto;
}
#endif

int runTerminal([[maybe_unused]] app::Graphics graphics,
                [[maybe_unused]] const RunOnHost& run = app::runProgram) {
#if defined(ORVENKA_HAVE_TERMINAL)
  hosts::TerminalHost host(terminalGraphics(graphics));
  std::string error;
  if (!host.start(error)) {
    app::reportError(error);
    return 2;
  }
  return run(host);
#else
  return usageError(
      "--display terminal: ohne ncursesw gebaut (libncurses-dev installieren, neu bauen)");
#endif
}

#if defined(ORVENKA_HAVE_SDL2)
// The window host from its module; nullptr after the message when the module does not load.
std::unique_ptr<hosts::LoadedWindow> loadWindow() {
  std::string error;
  void* entry = app::loadHostEntry(kWindowModule, kWindowEntry, error);
  if (entry == nullptr) {
    app::reportError("--display window: " + error);
    return nullptr;
  }
  using MakeWindow = hosts::LoadedWindow* (*)();
  return std::unique_ptr<hosts::LoadedWindow>(reinterpret_cast<MakeWindow>(entry)());
}

int runWindow(hosts::LoadedWindow& window, const RunOnHost& run = app::runProgram) {
  std::string error;
  if (!window.start(error)) {
    app::reportError(error);
    return 2;
  }
  return run(window.host());
}
#endif

}  // namespace

int main(int argc, char** argv) {
  app::CommandLine cl;
  std::string error;
  if (!app::parseCommandLine(argc, argv, cl, error)) return usageError(error);
  if (cl.help) {
    std::printf("Orvenka: Messwerterfassung mit einem seriellen 8-Kanal-Wandler.\n\n%s\n%s",
                app::usageText(), app::helpText());
    return 0;
  }
  if (cl.version) {
    std::printf("orvenka %s (Orvenka V1.003)\n", ORVENKA_VERSION);
    return 0;
  }
  app::Graphics graphics = app::Graphics::Auto;
  // A render shows nothing on a terminal: the variable is not its business.
  if (cl.renderRecording.empty() && cl.viewPicture.empty() &&
      cl.display.value_or(app::Display::Terminal) == app::Display::Terminal &&
      !app::graphicsOf(cl, std::getenv("ORVENKA_GRAPHICS"), graphics, error)) {
    return usageError(error);
  }
  if (!cl.renderRecording.empty())
    return app::renderRecording(cl.renderRecording, cl.renderPicture, cl.options);
  if (!cl.viewRecording.empty() && !cl.viewPicture.empty()) {
    app::view::PngRequest request;
    request.recording = cl.viewRecording;
    request.picture = cl.viewPicture;
    request.options = cl.options;
    request.from = cl.viewFrom;
    request.to = cl.viewTo;
    request.width = cl.viewWidth;
    request.height = cl.viewHeight;
    return app::view::exportRecording(request);
  }
  if (!cl.display && !(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    return usageError("kein Terminal an Ein- und Ausgabe: --display headless oder window wählen");
  }
  const app::Display display = cl.display.value_or(app::Display::Terminal);
#if defined(ORVENKA_HAVE_TERMINAL) && defined(ORVENKA_HAVE_CHAFA)
  // Sixel or kitty asked for by name: their presenters' module is loaded now, before any screen
  // (the automatic choice loads it when the diagram first opens, and takes cells without it).
  if (display == app::Display::Terminal &&
      (graphics == app::Graphics::Kitty || graphics == app::Graphics::Sixel) &&
      app::loadHostEntry(kImageModule, kImageEntry, error) == nullptr) {
    app::reportError(std::string("--graphics ") +
                     (graphics == app::Graphics::Kitty ? "kitty" : "sixel") + ": " + error);
    return 2;
  }
#endif
#if defined(ORVENKA_HAVE_SDL2)
  // The window's display is reached before the converter and the record file are set up, so
  // that without one nothing is left behind; the window itself opens last.
  std::unique_ptr<hosts::LoadedWindow> window;
  if (display == app::Display::Window) {
    window = loadWindow();
    if (!window) return 2;
    if (!window->connect(error)) {
      app::reportError(error);
      return 2;
    }
  }
#else
  if (display == app::Display::Window) {
    return usageError("--display window: ohne SDL2 gebaut (libsdl2-dev installieren, neu bauen)");
  }
#endif
  if (!cl.viewRecording.empty()) {
    // The recording is read before any screen: a bad one is a line on standard error.
    app::view::ViewData data;
    if (!app::view::openRecording(cl.viewRecording, cl.options, data)) return 2;
    const RunOnHost view = [&data](platform::Host& host) { return app::view::runView(host, data); };
    switch (display) {
      case app::Display::Headless:
        return runHeadless(cl, nullptr, view);
      case app::Display::Terminal:
        return runTerminal(graphics, view);
      case app::Display::Window:
#if defined(ORVENKA_HAVE_SDL2)
        window->takePointerAsKeys();
        return runWindow(*window, view);
#endif
        break;
    }
    return 2;
  }
  // Start settings first: the settings beside the recording are written after them.
  app::StartSettings start;
  if (!cl.options.empty()) {
    std::string error;
    if (!start.load(cl.options, error)) {
      app::reportError("--options: " + error);
      return 2;
    }
  }
  std::unique_ptr<app::RecordingStream> replayed;  // outlives the converter that reads it
  std::unique_ptr<platform::PortBackend> ports;
  if (!installPorts(cl, ports, replayed, start)) return 2;
  start.install();
  // Opened before any screen is touched; closed when main returns.
  app::SampleRecorder recorder;
  app::SettingsSidecar sidecar;
  if (!cl.record.empty()) {
    std::string error;
    if (!sidecar.start(cl.record, error)) {
      app::reportError("--record: " + error);
      return 2;
    }
    if (!app::startRecording(recorder, cl.record)) return 2;
  }
  // The alarm watches after the recorder, so its line follows the sample's.
  app::AlarmDetector alarms;
  if (cl.alarm) {
    std::string error;
    if (!cl.record.empty() &&
        !alarms.openList(app::besideRecording(cl.record, ".alarms.csv"), error)) {
      app::reportError("--alarm: " + error);
      return 2;
    }
    app::installAlarmDetector(&alarms);
  }
  // Connected before any screen is touched, after the recorder so that a sample's line is
  // written before its message is handed over; its end is told after the screen is restored.
  app::SamplePublisher publisher;
  if (!cl.publish.empty()) {
    if (!app::startPublishing(publisher, cl)) return 2;
    if (cl.alarm) publisher.publishAlarmsOf(alarms);
  }
  int status = 2;
  switch (display) {
    case app::Display::Headless:
      status = runHeadless(cl, &alarms);
      break;
    case app::Display::Terminal:
      status = runTerminal(graphics);
      break;
    case app::Display::Window:
#if defined(ORVENKA_HAVE_SDL2)
      status = runWindow(*window);
#endif
      break;
  }
  app::finishPublishing(publisher);
  return status;
}
