// The program: reads the command line, builds one host and its converter, and runs the system.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/alarm/alarm.h"
#include "app/alarm/alarm_notices.h"
#include "app/command_line.h"
#include "app/common/host_modules.h"
#include "app/common/read_file.h"
#include "app/common/report_error.h"
#include "app/ftdi_adapters.h"
#include "app/publishing/sample_publisher.h"
#include "app/recording/record_names.h"
#include "app/recording/recording_reader.h"
#include "app/recording/recording_sidecar.h"
#include "app/recording/sample_recorder.h"
#include "app/render/render.h"
#include "app/run/program.h"
#include "app/run/start_settings.h"
#include "app/service/service_log.h"
#include "app/service/service_run.h"
#include "app/snapshot_guard.h"
#include "app/view/view_export.h"
#include "app/view/view_loading.h"
#include "app/view/view_run.h"
#include "hosts/common/real_clock.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/converter_kinds.h"
#include "hosts/ports/ftdi_ports.h"
#include "hosts/ports/port_backends.h"
#include "hosts/ports/replay_converter.h"
#include "hosts/ports/serial_drivers.h"
#include "hosts/service/service_host.h"
#if defined(ORVENKA_HAVE_TERMINAL)
#include "hosts/terminal/terminal_host.h"
#endif
#if defined(ORVENKA_HAVE_SDL2)
#include "hosts/window/window_module.h"
#endif
#include "platform/errno_text.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace {

int usageError(const std::string& error) {
  app::reportError(error);
  std::fputs(app::usageText(), stderr);
  return 2;
}

// A feature that did not start: its option and the reason, one line; the program ends with 2.
int startError(std::string_view option, const std::string& error) {
  app::reportError(std::string(option) + ": " + error);
  return 2;
}

// --help and --version: TEXT on standard output, 0; a write that fails (a full disk, a closed
// pipe) is the runtime error of its errno, with the line saying so.
int writeOut(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  const int code = platform::dosWriteErrorFromErrno(errno);
  app::reportError("Laufzeitfehler " + std::to_string(code) + ": " +
                   std::string(platform::dosErrorMeaning(code)) +
                   " (Standardausgabe: " + std::strerror(errno) + ")");
  return code;
}

// What --list-converters prints: the serial ports with their drivers, the FTDI adapters.
std::string converterList() {
  std::string text = "Serielle Schnittstellen (--converter serial:GERÄT):\n";
  const std::vector<std::string> serial = hosts::serialPorts();
  for (const std::string& line : serial)
    text += "  " + line + "\n";
  if (serial.empty()) text += "  keine\n";
  text += "FTDI-Adapter (--converter ftdi:SERIENNUMMER oder ftdi:VID:PID[:INDEX]):\n";
  std::string why;
  std::vector<std::string> adapters;
  hosts::FtdiAdapters* ftdi = app::ftdiAdapters(why);
  if (ftdi == nullptr || !ftdi->list(adapters, why)) return text + "  " + why + "\n";
  for (const std::string& line : adapters)
    text += "  " + line + "\n";
  if (adapters.empty()) text += "  keine\n";
  return text;
}

// The warning of a serial converter whose device did not open: told at the start, where the
// terminal display waits for Enter so that its screen does not cover it, and again at exit.
std::string portWarning;

// Builds the converter of --converter and --sim and installs it for every display. A malformed
// signal or a named device that does not open is a bad option: message, usage, exit status 2,
// before any screen is touched. A standard device that does not open is only a warning there.
// The FTDI backend of --converter ftdi, for its failure at the end.
hosts::FtdiPorts* ftdiPorts = nullptr;

bool installPorts(const app::CommandLine& cl, std::unique_ptr<platform::PortBackend>& ports,
                  std::unique_ptr<hosts::FtdiLink>& ftdiLink,
                  std::unique_ptr<app::RecordingStream>& replayed, app::StartSettings& start) {
  std::string error;
  if (hosts::converterKind(cl.converter) == hosts::ConverterKind::Replay) {
    // The recording's settings beside it, unless --options gives others.
    const std::string path(hosts::converterArgument(cl.converter));
    app::RecordingOutline outline;
    if (!app::outlineRecordingFile(path, outline, error)) {
      startError("--converter", error);
      return false;
    }
    for (const std::string& skipped : outline.skipped)
      app::reportError("--converter: " + skipped);
    // As for a render: a recording without a sample has nothing to replay.
    if (outline.samples == 0) {
      app::reportError("--converter: " + path + ", Zeile 2: keine Messung in der Aufzeichnung");
      return false;
    }
    const std::string beside = app::besideRecording(path, ".opt");
    if (cl.options.empty() && std::filesystem::exists(beside) && !start.load(beside, error)) {
      startError("--converter", error);
      return false;
    }
    // Read as it is replayed: a recording of any length in the same memory.
    auto stream = std::make_unique<app::RecordingStream>();
    if (!stream->open(path, outline, 0, error)) {
      startError("--converter", error);
      return false;
    }
    ports = std::make_unique<hosts::ReplayConverterPorts>(*stream);
    replayed = std::move(stream);
    platform::machine().ports = ports.get();
    return true;
  }
  if (const auto kind = hosts::converterKind(cl.converter);
      kind == hosts::ConverterKind::Ftdi || kind == hosts::ConverterKind::FtdiDevice) {
    hosts::FtdiSelector selector;
    if (!hosts::parseFtdiSelector(hosts::converterArgument(cl.converter), selector, error)) {
      usageError("Option --converter: " + error);  // the command line checked it already
      return false;
    }
    hosts::FtdiAdapters* adapters = app::ftdiAdapters(error);
    if (adapters == nullptr) {
      app::reportError("--converter ftdi: " + error);
      return false;
    }
    ftdiLink = adapters->open(selector, error);
    if (!ftdiLink) {
      app::reportError("--converter: " + error);
      return false;
    }
    auto ftdi = std::make_unique<hosts::FtdiPorts>(
        *ftdiLink, cl.ftdiSettleMicros.value_or(hosts::ftdi::kDefaultSettleMicros),
        std::function<std::int64_t()>{}, cl.converter);
    ftdiPorts = ftdi.get();
    ports = std::move(ftdi);
    platform::machine().ports = ports.get();
    return true;
  }
  std::string& warning = portWarning;
  bool deviceFailed = false;
  ports = hosts::makePortBackend(cl.converter, cl.sim, error, &warning, &deviceFailed);
  if (!ports) {
    // A device that does not open is no misuse of the options: no usage text after it.
    if (deviceFailed) {
      app::reportError(error);
    } else {
      usageError(error);
    }
    return false;
  }
  if (!warning.empty()) app::reportError(warning);
  platform::machine().ports = ports.get();
  return true;
}

// The detector's options of the command line.
app::AlarmOptions alarmOptionsOf(const app::CommandLine& cl) {
  app::AlarmOptions options;
  options.hysteresisVolts = cl.alarmHysteresis;
  options.delayMs = cl.alarmDelayMs;
  options.clearDelayMs = cl.alarmClearDelayMs;
  options.staleMs = cl.alarmStaleMs;
  options.staleZero = cl.alarmStaleZero;
  options.rateVolts = cl.alarmRateVolts;
  options.rateWindowMs = cl.alarmRateWindowMs;
  options.repeatMs = cl.alarmRepeatMs;
  options.pairs = cl.alarmPairs;
  return options;
}

// A script longer than this is no script (/dev/zero, a wrong file) and is not read on.
constexpr std::size_t kLongestScript = std::size_t{64} << 20;

// What runs on the host: the system, or the viewer of a recording.
using RunOnHost = std::function<int(platform::Host&)>;

// Reads and parses the headless script; false after its message (exit status 2).
bool loadScript(const app::CommandLine& cl, hosts::Script& script) {
  std::string text;
  if (!cl.script.empty()) {
    if (const int code = app::readWholeFile(cl.script, text, kLongestScript); code != 0) {
      usageError("Skript " + cl.script + " lässt sich nicht lesen: " + platform::errnoText(code));
      return false;
    }
  }
  std::string error;
  if (!hosts::parseScript(text, script, error)) {
    app::reportError(cl.script + ": " + error);
    return false;
  }
  return true;
}

// The files a run reads and writes, which no snapshot may take the place of.
std::vector<std::string> runFiles(const app::CommandLine& cl) {
  std::vector<std::string> files{cl.script, cl.options};
  if (cl.converter.substr(0, 7) == "replay:") {
    files.push_back(cl.converter.substr(7));
    files.push_back(app::besideRecording(cl.converter.substr(7), ".opt"));
  }
  if (!cl.record.empty()) {
    files.push_back(cl.record);
    files.push_back(app::besideRecording(cl.record, ".opt"));
    files.push_back(app::besideRecording(cl.record, ".alarms.csv"));
  }
  return files;
}

int runHeadless(const app::CommandLine& cl, hosts::Script script, const app::AlarmDetector* alarms,
                const RunOnHost& run = app::runProgram) {
  hosts::HeadlessHost::Options options;
  options.startHundredths = cl.clockHundredths;
  options.snapshotDir = cl.snapshotDir;
  // With no run on, a turn without a key changes nothing but the loop's clock records.
  options.idle = &app::idleWithoutKey;
  hosts::HeadlessHost host(options, std::move(script));
  host.start();
  app::setLineLogsWaitForRoom(true);  // the virtual clock loses nothing by waiting for the disk
  const int status = run(host);
  // Headless, the alarms are only counted: the count is the run's last word.
  if (cl.alarm && alarms) app::reportError("Alarme: " + std::to_string(alarms->raised()));
  return status;
}

int runTerminal([[maybe_unused]] app::Graphics graphics,
                [[maybe_unused]] const RunOnHost& run = app::runProgram) {
#if defined(ORVENKA_HAVE_TERMINAL)
#if defined(ORVENKA_HAVE_SDL2)
  constexpr bool kWindowBuilt = true;
#else
  constexpr bool kWindowBuilt = false;
#endif
  hosts::TerminalHost host(graphics, kWindowBuilt);
  std::string error;
  if (!host.start(error)) {
    app::reportError(error);
    return 2;
  }
  // Before the screen: the line stays on the terminal's main screen, seen again at the end.
  if (!host.warning().empty()) app::reportError(host.warning());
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
    startError("--display window", error);
    return nullptr;
  }
  using MakeWindow = hosts::LoadedWindow* (*)();
  std::unique_ptr<hosts::LoadedWindow> window(reinterpret_cast<MakeWindow>(entry)());
  if (!window) startError("--display window", app::emptyEntryError(kWindowModule));
  return window;
}

int runWindow(hosts::LoadedWindow& window) {
  std::string error;
  if (!window.start(error)) {
    app::reportError(error);
    return 2;
  }
  return app::runProgram(window.host());
}
#endif

}  // namespace

int main(int argc, char** argv) {
  app::CommandLine cl;
  std::string error;
  if (!app::parseCommandLine(argc, argv, cl, error)) return usageError(error);
  // Nothing but text: no terminal, no host, no module.
  if (cl.help) {
    return writeOut(
        std::string("Orvenka: Messwerterfassung mit einem seriellen 8-Kanal-Wandler.\n\n") +
        app::usageText() + "\n" + app::helpText());
  }
  if (cl.version)
    return writeOut(std::string("orvenka ") + ORVENKA_VERSION + " (Orvenka V1.003)\n");
  if (cl.listConverters) return writeOut(converterList());
  // A recording of a file a day starts in the file of the clock's date: the virtual clock's
  // first day headless, today's on the real clock.
  const std::string recordPattern = cl.record;
  const platform::CalendarDate recordDate =
      cl.display == app::Display::Headless ? platform::CalendarDate{}
                                           : hosts::localInstantOf(hosts::localTimeOfDay()).date;
  if (app::isDayPattern(cl.record)) cl.record = app::dayFileName(recordPattern, recordDate);
  if (cl.service) {
    // Before any thread starts (the recording's writer, the publisher's network): a stop
    // signal is taken by the service's wait alone.
    hosts::blockServiceStopSignals();
    if (app::standardErrorIsJournal()) app::usePriorityPrefixes(true);
  }
  app::Graphics graphics = app::Graphics::Auto;
  // A render shows nothing on a terminal: the variable is not its business.
  if (cl.renderRecording.empty() && cl.viewPicture.empty() && cl.viewCsv.empty() && !cl.service &&
      cl.display.value_or(app::Display::Terminal) == app::Display::Terminal &&
      !app::graphicsOf(cl, std::getenv("ORVENKA_GRAPHICS"), graphics, error)) {
    return usageError(error);
  }
  if (!cl.renderRecording.empty())
    return app::renderRecording(cl.renderRecording, cl.renderPicture, cl.options);
  if (!cl.viewRecording.empty() && !cl.viewPicture.empty()) {
    app::view::PngRequest request;
    request.recording = cl.viewRecording;
    request.more = cl.viewMore;
    request.picture = cl.viewPicture;
    request.options = cl.options;
    request.from = cl.viewFrom;
    request.to = cl.viewTo;
    request.width = cl.viewWidth;
    request.height = cl.viewHeight;
    return app::view::exportRecording(request);
  }
  if (!cl.viewRecording.empty() && !cl.viewCsv.empty()) {
    app::view::CsvRequest request;
    request.recording = cl.viewRecording;
    request.more = cl.viewMore;
    request.csv = cl.viewCsv;
    request.options = cl.options;
    request.from = cl.viewFrom;
    request.to = cl.viewTo;
    return app::view::exportRange(request);
  }
  if (!cl.display && !cl.service && !(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    return usageError("kein Terminal an Ein- und Ausgabe: --display headless oder window wählen");
  }
  const app::Display display = cl.display.value_or(app::Display::Terminal);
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
  // Every input is checked before anything is created: the script first, and its snapshots
  // against the files of the run.
  hosts::Script script;
  if (display == app::Display::Headless) {
    if (!loadScript(cl, script)) return 2;
    if (!app::snapshotsSpare(script, cl.snapshotDir, runFiles(cl), error))
      return startError(cl.script, error);
  }
  if (!cl.viewRecording.empty()) {
    std::vector<std::string> names{cl.viewRecording};
    names.insert(names.end(), cl.viewMore.begin(), cl.viewMore.end());
#if defined(ORVENKA_HAVE_SDL2)
    // The window opens while the recording is read when that takes a while, and shows how far
    // its index is built.
    if (display == app::Display::Window) {
      return app::view::viewWhileLoading(
          window->host(), [&window](std::string& e) { return window->start(e); }, names,
          cl.options);
    }
#endif
    // The recording is read before any other screen: a bad one is a line on standard error.
    app::view::ViewData data;
    if (!app::view::openRecordings(names, cl.options, data)) return 2;
    const RunOnHost view = [&data](platform::Host& host) { return app::view::runView(host, data); };
    switch (display) {
      case app::Display::Headless:
        return runHeadless(cl, std::move(script), nullptr, view);
      case app::Display::Terminal:
        return runTerminal(graphics, view);
      case app::Display::Window:
        break;  // above, or not built
    }
    return 2;
  }
  // Start settings first: the settings beside the recording are written after them.
  app::StartSettings start;
  if (!cl.options.empty() && !start.load(cl.options, error)) return startError("--options", error);
  // A service started again goes on with the settings its recording was made with.
  const std::string besideRecord = app::besideRecording(cl.record, ".opt");
  std::error_code unknownBeside;
  if (cl.service && cl.options.empty() && std::filesystem::exists(besideRecord, unknownBeside) &&
      !start.load(besideRecord, error))
    return startError("--service", error);
  // A recording that holds lines already is continued with a new run.
  std::error_code unknownSize;
  const bool resumed =
      cl.service &&
      std::filesystem::file_size(cl.record, unknownSize) > app::kRecordHeader.size() &&
      !unknownSize;
  std::unique_ptr<app::RecordingStream> replayed;  // outlives the converter that reads it
  // The adapter outlives the backend on it; when it goes, the chip is back in its serial mode
  // and the kernel's driver on it, at every end that returns here.
  std::unique_ptr<hosts::FtdiLink> ftdiLink;
  std::unique_ptr<platform::PortBackend> ports;
  if (!installPorts(cl, ports, ftdiLink, replayed, start)) return 2;
  start.install();
  // Closed when main returns.
  // A service goes on past a full disk, counting the lines; --keep-free stops writing sooner.
  app::LineLogTiming recordTiming;
  recordTiming.skipWhenFull = cl.service;
  recordTiming.keepFreeBytes = cl.keepFreeBytes;
  if (cl.service) {
    // A service's lines are written five times a second and synced at the usual interval: a
    // kill -9 takes at most the last 200 ms, a power cut those and the 250 ms before the sync,
    // and the writer wakes five times a second instead of at every line.
    recordTiming.batchTime = std::chrono::milliseconds(200);
  }
  app::SampleRecorder recorder(std::make_unique<app::PosixRecordFile>(), recordTiming);
  app::SettingsSidecar sidecar;
  app::AlarmDetector alarms;
  alarms.configure(alarmOptionsOf(cl));
  // The notifications start before any file is made: a command or a URL that cannot be used
  // leaves nothing behind.
  app::AlarmNotifier notifier;
  if (cl.alarm && (!cl.alarmExec.empty() || !cl.alarmWebhook.empty())) {
    app::AlarmNoticeOptions noticeOptions;
    noticeOptions.command = cl.alarmExec;
    noticeOptions.commandLimit = std::chrono::milliseconds{cl.alarmExecLimitMs};
    noticeOptions.webhook = cl.alarmWebhook;
    if (!notifier.start(noticeOptions, error)) {
      app::reportError(error);
      return 2;
    }
    notifier.notifyOf(alarms);
  }
  if (!cl.record.empty()) {
    if (!sidecar.start(cl.record, error)) {
      app::reportError(sidecar.failure() == 2 ? "--record: " + error : error);
      return sidecar.failure();
    }
    // The alarm list is opened before the recording is created, so that a list that cannot
    // be made leaves no recording behind; a new list goes again when the recording fails.
    const std::string alarmList = app::besideRecording(cl.record, ".alarms.csv");
    std::error_code unknown;
    const bool listExisted = std::filesystem::exists(alarmList, unknown);
    if (cl.alarm && !alarms.openList(alarmList, error)) return startError("--alarm", error);
    recorder.spreadOverFiles(recordPattern, recordDate, cl.recordMaxBytes);
    if (!app::startRecording(recorder, cl.record)) {
      if (cl.alarm && !listExisted) std::filesystem::remove(alarmList, unknown);
      return 2;
    }
  }
  // Each sink takes its own slot; the table tells them in its order (app/common/sample_sinks.h).
  if (cl.alarm) app::installAlarmDetector(&alarms);
  // On the real clock the stall watch sees a run whose samples stop coming; a run the user
  // stops expects none, one the service stops for a missing device still does.
  if (cl.alarm && cl.alarmStaleMs > 0 && (cl.service || display != app::Display::Headless)) {
    if (!cl.alarmExec.empty() || !cl.alarmWebhook.empty()) {
      notifier.notifyOfStalls(alarms, !cl.service);
    } else {
      alarms.watchForStalls(nullptr, nullptr, !cl.service);
    }
  }
  // Connected before any screen is touched; its end is told after the screen is restored.
  app::SamplePublisher publisher;
  if (!cl.publish.empty()) {
    // The virtual clock loses nothing by waiting for the broker, as for the disk.
    const app::PublishOptions publishOptions{cl.publish,
                                             cl.publishCa,
                                             cl.publishQueue,
                                             cl.publishRetry,
                                             cl.publishFormat,
                                             cl.publishDiscovery,
                                             display == app::Display::Headless};
    if (!app::startPublishing(publisher, publishOptions)) return 2;
    if (cl.alarm) publisher.publishAlarmsOf(alarms);
  }
  int status = 2;
  if (cl.service) {
    // The restart is told in the service's list beside the recording as on standard error.
    const std::string_view event = app::noteServiceStart(cl.record, resumed, error);
    if (event.empty()) app::reportMessage(app::MessagePriority::Warning, error);
    app::reportMessage(app::MessagePriority::Info,
                       (resumed ? "Dienst: " + std::string(event.empty() ? "Neustart" : event) +
                                      ", setzt die Aufzeichnung " + cl.record + " fort"
                                : "Dienst: zeichnet in " + cl.record + " auf") +
                           ", Dauerbetrieb");
    status = app::runService(
        {cl.record, &recorder.lineLog(), dynamic_cast<hosts::ConverterDevice*>(ports.get())});
    app::noteServiceEnd(cl.record, status);
    app::finishPublishing(publisher);
    if (!portWarning.empty()) app::reportMessage(app::MessagePriority::Warning, portWarning);
    return status;
  }
  switch (display) {
    case app::Display::Headless:
      status = runHeadless(cl, std::move(script), &alarms);
      break;
    case app::Display::Terminal:
      if (!portWarning.empty())
        app::waitForEnter("Weiter mit der Eingabetaste, Abbruch mit Strg-C");
      status = runTerminal(graphics);
      break;
    case app::Display::Window:
#if defined(ORVENKA_HAVE_SDL2)
      status = runWindow(*window);
#endif
      break;
  }
  // An excursion still open closes at the end: on the real clock with the end's time, on the
  // virtual one with the last sample's.
  if (cl.alarm) {
    alarms.stopStallWatch();  // no samples come after the run
    const platform::ClockInstant end = hosts::localInstantOf(hosts::localTimeOfDay());
    alarms.finish(display == app::Display::Headless ? nullptr : &end);
  }
  app::finishPublishing(publisher);
  notifier.finish();
  // A recording that changed under the replay ended it early: the converter fell silent.
  if (replayed && !replayed->error().empty()) {
    app::reportError("--converter: " + replayed->error());
    if (status == 0) status = 2;
  }
  if (!portWarning.empty()) app::reportError(portWarning);
  if (ftdiPorts != nullptr && !ftdiPorts->failure().empty())
    app::reportError("--converter: " + ftdiPorts->failure());
  return status;
}
