// Rendering a recording: its last run replayed on the recorded clock, the diagram written out.
#include "app/render/render.h"

#include <algorithm>
#include <filesystem>

#include "app/common/observers.h"
#include "app/common/report_error.h"
#include "app/common/sample_sinks.h"
#include "app/recording/recording_reader.h"
#include "app/recording/recording_sidecar.h"
#include "app/run/program.h"
#include "app/run/start_settings.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/replay_host.h"
#include "hosts/headless/script.h"
#include "hosts/ports/replay_converter.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/run_state.h"
#include "records/settings.h"

namespace app {

namespace {

// The clock starts a minute before the run's first sample: Alt-G opens the diagram in the
// first turn and Alt-E is read in the second, and a minute later the time key has changed in
// every unit, so the run starts exactly at its recorded time, with its two samples at once.
constexpr std::int64_t kLeadHundredths = 6000;

struct Render {
  RecordingStream* run = nullptr;  // the recording from the run's first sample on
  std::size_t count = 0;           // samples of the run
  std::size_t taken = 0;           // samples the program has taken so far
  std::int64_t startHundredths = 0;
  std::int64_t startUtcHundredths = 0;  // the same moment on UTC (recording_reader.h)
  bool continuous = false;
  std::string picture;
};

void takeRenderSample(void* context, const Sample&) {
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
  // A first pass checks every line and finds the last run; the replay then reads the run as
  // it goes, so a recording of any length renders in the same memory.
  RecordingOutline outline;
  std::string error;
  if (!outlineRecordingFile(recordingPath, outline, error)) {
    reportError(error);
    return 2;
  }
  for (const std::string& skipped : outline.skipped)
    reportError(skipped);
  if (outline.samples == 0) {
    reportError(recordingPath + ", Zeile 2: keine Messung in der Aufzeichnung");
    return 2;
  }
  StartSettings start;
  const std::string beside = besideRecording(recordingPath, ".opt");
  // The picture must not take the place of what it is drawn from.
  for (const std::string& input : {recordingPath, optionsPath.empty() ? beside : optionsPath}) {
    std::error_code unknown;
    if (std::filesystem::equivalent(picturePath, input, unknown)) {
      reportError("--render: das Bild " + picturePath + " ist " + input +
                  ", das Bild würde es überschreiben");
      return 2;
    }
  }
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

  RecordingStream run;
  if (!run.open(recordingPath, outline, outline.lastRunStart, error)) {
    reportError(error);
    return 2;
  }
  Render r;
  r.run = &run;
  r.count = outline.samples - outline.lastRunStart;
  r.picture = picturePath;
  r.continuous = outline.lastRunContinuous;
  r.startHundredths = outline.lastRunFirst.hundredths - kLeadHundredths;
  r.startUtcHundredths = outline.lastRunFirst.utcHundredths - kLeadHundredths;
  hosts::ReplayConverterPorts ports(run);
  platform::machine().ports = &ports;

  RecordedSample startSample;
  startSample.hundredths = r.startHundredths;
  hosts::ReplayHost::Options options;
  options.startHundredths = platform::hundredthsOfDay(timeOfDayOf(startSample));
  options.startDate = dateOf(startSample);
  hosts::keyBytesOf("alt-g", options.keys);
  hosts::keyBytesOf("alt-e", options.keys);
  hosts::ReplayHost host(options, [&r]() -> std::int64_t {
    const RecordedSample* next = r.taken < r.count ? r.run->sampleAt(r.taken) : nullptr;
    if (!next) return -1;
    // A run that ended by itself (its sample limit reached, where the recorded one went on
    // after Alt-W or at another pace) takes no more samples: the render ends here.
    if (r.taken > 0 && RunState.empty()) return -1;
    // On UTC where the recording gives it, so that the hour the change to winter time repeats
    // is not waited for again.
    // A sample of a segment after the clock was set back lies before the start: it is due at
    // once, and the run goes on at its own pace (a negative instant would end the render).
    return std::max<std::int64_t>(0, (next->utcHundredths - r.startUtcHundredths) * 10);
  });
  start.install();
  addStartObserver(&setRenderSettings, &r);
  setSampleSink(SinkSlot::Follower, &takeRenderSample, &r);
  host.start();
  const int status = runProgram(host);
  clearSampleSink(SinkSlot::Follower, &r);
  removeStartObserver(&r);
  platform::machine().ports = nullptr;
  if (!run.error().empty()) {
    // The file changed under the replay.
    reportError(run.error());
    return 2;
  }
  if (status == 0 && r.taken < r.count) {
    reportError(recordingPath + ": das Programm nahm nur " + std::to_string(r.taken) + " von " +
                std::to_string(r.count) + " Messungen des letzten Laufs auf");
    return 2;
  }
  return status;
}

}  // namespace app
