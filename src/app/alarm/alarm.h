// The warn alarm (--alarm): a channel's reading leaving the warn levels is an alarm, once for
// each excursion.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/common/observers.h"
#include "app/common/sample_sinks.h"
#include "app/recording/line_log.h"
#include "app/recording/record_file.h"
#include "platform/clock_time.h"
#include "records/settings.h"

namespace app {

enum class AlarmLimit { Min, Max };

// One alarm, as the observers of alarms get it.
struct Alarm {
  int channel = 0;                     // 1 to 8
  double value = 0;                    // the reading, volts
  AlarmLimit limit = AlarmLimit::Min;  // below warnMin or above warnMax
  std::string_view time;               // the sample's date and time as the recording has it
  platform::ClockInstant instant;      // the same moment, for a count since the epoch
};

// An observer of alarms: a function and the object it serves. The publisher of a broker (say)
// attaches here and sends each alarm on.
using AlarmObserver = void (*)(void* context, const Alarm& alarm);

inline constexpr std::string_view kAlarmHeader = "Zeit,Kanal,Wert,Grenze\n";

// Watches every sample after the recorder (the second sink of app/common/sample_sinks.h): a channel
// whose reading goes below warnMin or above warnMax raises one alarm, and the next only once its
// reading has been back inside (warnMin to warnMax, both included). A run starts with every channel
// inside, so a reading that is outside at the run's first sample raises one. Each alarm goes to the
// host (its bell, tone, title), to the alarm list beside the recording when one is open, and to the
// alarm observers. The detector only reads: the screens and files stay as they are.
class AlarmDetector {
 public:
  explicit AlarmDetector(std::unique_ptr<RecordFile> file = std::make_unique<PosixRecordFile>());
  AlarmDetector(const AlarmDetector&) = delete;
  AlarmDetector& operator=(const AlarmDetector&) = delete;
  ~AlarmDetector();  // stops observing and closes the list

  // Opens the alarm list `path` (run.alarms.csv) for appending, with the header `Zeit,Kanal,
  // Wert,Grenze` when it is new: one line per alarm, the sample's time as in the recording,
  // the channel, the value with 17 significant digits, `min` or `max`, each handed to the
  // list's writer thread (app/recording/line_log.h). Returns false with `error` when it cannot be
  // opened.
  bool openList(const std::string& path, std::string& error);

  // Looks at `sample`, the one the system has just taken.
  void checkSample(const Sample& sample);

  // Adds an observer of every alarm (false when the list is full); removes every entry of
  // `context`.
  bool addObserver(AlarmObserver function, void* context);
  void removeObserver(void* context);

  // Alarms raised since start.
  std::size_t raised() const { return raised_; }

 private:
  void raise(int channel, double value, AlarmLimit limit, const platform::ClockInstant& instant,
             std::string_view time);

  LineLog list_;
  std::array<bool, kChannels + 1> outside_{};  // indexed by channel; outside since the alarm
  ObserverList<4, const Alarm&> observers_;
  std::size_t raised_ = 0;
  std::array<char, 72> line_{};   // the list's line being formed
  std::array<char, 160> text_{};  // the host's text being formed
};

// Puts `detector` in the alarm's slot of the sinks (in place of the one before); nullptr empties
// it.
void installAlarmDetector(AlarmDetector* detector);

}  // namespace app
