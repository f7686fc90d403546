// Rendering a recording: its last run replayed on the recorded clock, the diagram written out.
#include "app/render.h"

#include <filesystem>
#include <vector>

#include "app/observers.h"
#include "app/program.h"
#include "app/recording_reader.h"
#include "app/recording_sidecar.h"
#include "app/report_error.h"
#include "app/start_settings.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/replay_host.h"
#include "hosts/headless/script.h"
#include "hosts/ports/replay_converter.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace app {

namespace {

// The clock starts a minute before the run's first sample: Alt-G opens the diagram in the
// first turn and Alt-E is read in the second, and a minute later the time key has changed in
// every unit, so the run starts exactly at its recorded time, with its two samples at once.
constexpr std::int64_t kLeadHundredths = 6000;

struct Render {
  const std::vector<RecordedSample>* samples = nullptr;
  std::size_t first = 0;  // the run's first sample in `samples`
  std::size_t count = 0;  // samples of the run
  std::size_t taken = 0;  // samples the program has taken so far
  std::int64_t startHundredths = 0;
  bool continuous = false;
  std::string picture;
};

void takeRenderSample(void* context) {
  auto& r = *static_cast<Render*>(context);
  if (++r.taken < r.count) return;
  hosts::writeMonitorPng(r.picture);
  haltProgram(0);
}

void setRenderSettings(void* context) {
  // The options file has no line for it: a run whose passes go on past the last sample was
  // taken with "Messung fortlaufend" on.
  if (static_cast<Render*>(context)->continuous) settings.continuous = "j";
}

}  // namespace

int renderRecording(const std::string& recordingPath, const std::string& picturePath,
                    const std::string& optionsPath) {
  Recording recording;
  std::string error;
  if (!readRecordingFile(recordingPath, recording, error)) {
    reportError(error);
    return 2;
  }
  if (recording.samples.empty()) {
    reportError(recordingPath + ", Zeile 2: keine Messung in der Aufzeichnung");
    return 2;
  }
  StartSettings start;
  const std::string beside = besideRecording(recordingPath, ".opt");
  if (!optionsPath.empty()) {
    if (!start.load(optionsPath, error)) {
      reportError("--options: " + error);
      return 2;
    }
  } else if (std::filesystem::exists(beside)) {
    if (!start.load(beside, error)) {
      reportError(error);
      return 2;
    }
  }

  Render r;
  r.samples = &recording.samples;
  r.first = lastRunStart(recording);
  r.count = recording.samples.size() - r.first;
  r.picture = picturePath;
  for (std::size_t i = r.first; i < recording.samples.size(); ++i)
    if (recording.samples[i].pass == 0) r.continuous = true;
  r.startHundredths = recording.samples[r.first].hundredths - kLeadHundredths;

  hosts::RecordedConversions run;
  run.channels = recording.conversions.channels;
  const auto stride = static_cast<std::size_t>(run.channels);
  run.quarters.assign(
      recording.conversions.quarters.begin() + static_cast<std::ptrdiff_t>(r.first * stride),
      recording.conversions.quarters.end());
  recording.conversions.quarters = {};
  hosts::ReplayConverterPorts ports(std::move(run));
  platform::machine().ports = &ports;

  RecordedSample startSample;
  startSample.hundredths = r.startHundredths;
  hosts::ReplayHost::Options options;
  options.startHundredths = platform::hundredthsOfDay(timeOfDayOf(startSample));
  options.startDate = dateOf(startSample);
  hosts::keyBytesOf("alt-g", options.keys);
  hosts::keyBytesOf("alt-e", options.keys);
  hosts::ReplayHost host(options, [&r]() -> std::int64_t {
    if (r.taken >= r.count) return -1;
    return ((*r.samples)[r.first + r.taken].hundredths - r.startHundredths) * 10;
  });
  start.install();
  addStartObserver(&setRenderSettings, &r);
  addSampleObserver(&takeRenderSample, &r);
  host.start();
  const int status = runProgram(host);
  removeSampleObserver(&r);
  removeStartObserver(&r);
  platform::machine().ports = nullptr;
  if (status == 0 && r.taken < r.count) {
    reportError(recordingPath + ": das Programm nahm nur " + std::to_string(r.taken) + " von " +
                std::to_string(r.count) + " Messungen des letzten Laufs auf");
    return 2;
  }
  return status;
}

}  // namespace app
