// The warn alarm (--alarm): a channel's reading leaving the warn levels is an alarm, once for
// each excursion; with the options of AlarmOptions each excursion is a raise and a clear, and
// the logger watches for stale data and for readings that change too fast.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/alarm/excursion_watch.h"
#include "app/common/observers.h"
#include "app/common/sample_sinks.h"
#include "app/common/sample_text.h"
#include "app/recording/line_log.h"
#include "app/recording/record_file.h"
#include "platform/clock_time.h"
#include "records/settings.h"

namespace app {

// What an alarm is about: below warnMin, above warnMax, a reading that changes too fast, no
// valid sample for too long (the logger's, channel 0).
enum class AlarmLimit { Min, Max, Rate, Stale };
// The raise of an excursion, its clear, a reminder while it stays open (notifications only).
enum class AlarmEvent { Raise, Clear, Repeat };

// One alarm event, as the observers of alarms get it.
struct Alarm {
  int channel = 0;                     // 1 to 8; 0 for the logger (AlarmLimit::Stale)
  double value = 0;                    // the reading, volts
  AlarmLimit limit = AlarmLimit::Min;  // what was crossed
  std::string_view time;               // the sample's date and time as the recording has it
  platform::ClockInstant instant;      // the same moment, for a count since the epoch
  AlarmEvent event = AlarmEvent::Raise;
  bool pairs = false;  // the detector tells raise and clear (AlarmOptions::pairs)
  // The level crossed: the warn level (volts), the rate's change (volts) or the stale time (s).
  double level = 0;
  // Clear and reminder: the farthest reading of the excursion (for a rate the largest change,
  // volts), and the time since its first sample in hundredths.
  double extreme = 0;
  std::int64_t durationHundredths = 0;
  bool atEnd = false;  // a clear at the program's end, the excursion still open
  // A raise the stall watch told at once (watchForStalls), told again with the next sample for
  // the list and the observers; the notices had it already.
  bool late = false;
};

// An observer of alarms: a function and the object it serves. The publisher of a broker (say)
// attaches here and sends each alarm on.
using AlarmObserver = void (*)(void* context, const Alarm& alarm);

inline constexpr std::string_view kAlarmHeader = "Zeit,Kanal,Wert,Grenze\n";
// The list's header with raise and clear (AlarmOptions::pairs).
inline constexpr std::string_view kAlarmEventHeader =
    "Zeit,Kanal,Wert,Grenze,Ereignis,Dauer,Extremwert\n";

// How the detector watches, from --alarm-hysteresis, --alarm-delay, --alarm-clear-delay,
// --alarm-stale, --alarm-stale-zero, --alarm-rate and --alarm-repeat. The defaults are the
// plain warn alarm: one alarm per excursion and nothing else.
struct AlarmOptions {
  double hysteresisVolts = 0;     // the clear level this far inside each warn level
  std::int64_t delayMs = 0;       // an excursion lasts this long before its raise
  std::int64_t clearDelayMs = 0;  // the return lasts this long before its clear
  std::int64_t staleMs = 0;       // no valid sample this long: "keine Messwerte"; 0: not watched
  bool staleZero = false;         // 0 V on every channel counts as no valid sample
  double rateVolts = 0;           // a change of more than this within rateWindowMs
  std::int64_t rateWindowMs = 0;  // 0: the rate is not watched
  std::int64_t repeatMs = 0;      // a reminder this often while an excursion stays open
  // Raise and clear as two events each (any of the above, or a notification, given).
  bool pairs = false;
};

// Watches every sample after the recorder (the second sink of app/common/sample_sinks.h): a channel
// whose reading goes below warnMin or above warnMax raises one alarm, and the next only once its
// reading has been back inside (warnMin to warnMax, both included). A run starts with every channel
// inside, so a reading that is outside at the run's first sample raises one. Each alarm goes to the
// host (its bell, tone, title), to the alarm list beside the recording when one is open, and to the
// alarm observers. The detector only reads: the screens and files stay as they are.
//
// With AlarmOptions::pairs each excursion runs through an ExcursionWatch (excursion_watch.h) on
// the samples' times: the raise once it has lasted the delay, the clear once the reading has
// been back within the clear level (the hysteresis inside the warn level) for the clear delay;
// a new run forgets what is pending and keeps what is open. finish() closes what is still open.
class AlarmDetector {
 public:
  explicit AlarmDetector(std::unique_ptr<RecordFile> file = std::make_unique<PosixRecordFile>());
  AlarmDetector(const AlarmDetector&) = delete;
  AlarmDetector& operator=(const AlarmDetector&) = delete;
  ~AlarmDetector();  // stops observing and closes the list

  // Takes the options, before the list is opened and the first sample.
  void configure(const AlarmOptions& options);
  const AlarmOptions& options() const { return options_; }

  // Opens the alarm list `path` (run.alarms.csv) for appending, with the header `Zeit,Kanal,
  // Wert,Grenze` when it is new: one line per alarm, the sample's time as in the recording,
  // the channel, the value with 17 significant digits, `min` or `max`, each handed to the
  // list's writer thread (app/recording/line_log.h). With raise and clear the header is
  // kAlarmEventHeader and a line is also `alarm`, `ende` or `programmende`, the duration in
  // seconds and the extreme. Returns false with `error` when it cannot be opened, or when it
  // holds the other form's lines.
  bool openList(const std::string& path, std::string& error);

  // Looks at `sample`, the one the system has just taken.
  void checkSample(const Sample& sample);

  // Closes every excursion still open (raise and clear only) at `end`, or without it at the last
  // sample's time, with a clear marked as the program's end.
  void finish(const platform::ClockInstant* end = nullptr);

  // With --alarm-stale on the real clock: watches on a thread of its own, on the monotonic
  // clock, for a run whose samples stop coming (the sampling thread held in a driver that
  // hangs, or the run stopped for a missing device). No sample for the stale time after the
  // next one was due raises "keine Messwerte" at once to `stalls` (a notifier, on that thread;
  // may be null); the list and the observers get that raise, and the clear, with the next
  // sample. `runEndDisarms`: a run ended by its stop step expects no samples (a stop by the
  // user), else (the service) it still does. Before the first sample; stopped by the
  // destructor.
  void watchForStalls(AlarmObserver stalls, void* context, bool runEndDisarms);
  // Stops the stall watch (the destructor does too).
  void stopStallWatch();
  // The run has ended (the machine's run-end observer).
  void runEnded();

  // Adds an observer of every alarm (false when the list is full); removes every entry of
  // `context`.
  bool addObserver(AlarmObserver function, void* context);
  void removeObserver(void* context);

  // Alarms raised since start.
  std::size_t raised() const { return raised_; }
  // Clears told since start.
  std::size_t cleared() const { return cleared_; }

 private:
  // A channel's watches: its warn levels and its rate.
  struct Channel {
    ExcursionWatch level;
    AlarmLimit limit = AlarmLimit::Min;  // the level the excursion crossed
    double last = 0;                     // the last reading, volts
    ExcursionWatch rate;
    // The first reading in each of the last buckets of the rate's window (a ring).
    static constexpr std::size_t kBuckets = 64;
    std::array<double, kBuckets> firstValue{};
    std::array<std::int64_t, kBuckets> firstTime{};  // its time, hundredths
    std::array<std::int64_t, kBuckets> bucket{};     // its bucket's number; -1: none
    double change = 0;                               // the change within the window, volts
  };
  void startRun();
  void checkLevels(int n, double value, std::int64_t t);
  void checkRate(Channel& channel, int n, double value, std::int64_t t);
  void checkStale(const Sample& sample, std::int64_t t);
  // Tells the watch's `event` (not None) with the last sample's time.
  void tellEvent(Alarm& alarm, WatchEvent event);
  void tell(const Alarm& alarm);
  std::string_view timeOf(const platform::ClockInstant& instant);
  void listLine(const Alarm& alarm);
  void alertHost(const Alarm& alarm);

  AlarmOptions options_;
  LineLog list_;
  std::array<Channel, kChannels + 1> channels_{};  // indexed by channel
  ExcursionWatch stale_;
  std::int64_t lastValid_ = -1;      // time of the last valid sample, hundredths; -1: none yet
  std::int64_t staleFrom_ = 0;       // the last valid sample before the stale excursion
  std::uint64_t emptyBusReads_ = 0;  // the count of the sample before
  bool seenSample_ = false;
  platform::ClockInstant lastInstant_;  // the last sample's
  ObserverList<4, const Alarm&> observers_;
  std::size_t raised_ = 0;
  std::size_t cleared_ = 0;
  std::array<char, kSampleTimeCapacity> time_{};  // the event's time being formed
  platform::ClockInstant timeFormed_;             // whose time time_ holds
  std::size_t timeLength_ = 0;
  std::array<char, 160> line_{};  // the list's line being formed
  std::array<char, 160> text_{};  // the host's text being formed

  // The stall watch: its thread and what the sampling thread tells it.
  void watchStalls();
  void tellStall(std::int64_t t);
  std::thread stallWatch_;
  std::mutex stallMutex_;
  std::condition_variable stallWake_;
  bool stallStop_ = false;
  bool runEndDisarms_ = true;
  AlarmObserver stallObserver_ = nullptr;
  void* stallContext_ = nullptr;
  // Monotonic microseconds by which the next sample is due (the last one's and the pace of
  // xUnit); -1: none is due (no run).
  std::atomic<std::int64_t> sampleDueUs_{-1};
  std::atomic<bool> stalled_{false};    // the watch has raised; the next sample tells the list
  std::atomic<bool> staleOpen_{false};  // the samples' stale excursion is open
  platform::ClockInstant stalledAt_;    // when, under stallMutex_
};

// Puts `detector` in the alarm's slot of the sinks (in place of the one before); nullptr empties
// it.
void installAlarmDetector(AlarmDetector* detector);

// The alarm's text for a person: "Alarm Kanal 1: 0.97654 V unter Warnwert min 1 V (10:23:00.00)",
// "Ende Kanal 1: ...". Writes into [out, end) and returns the position after it (CP437 free,
// UTF-8).
char* putAlarmText(char* out, char* end, const Alarm& alarm);

// The alarm as a JSON object, `ms` its time since 1970 in milliseconds: {"zeit", "ts", "kanal",
// "wert", "grenze", "warnwert", "objekt"}, and with raise and clear also "ereignis" ("alarm",
// "ende", "erinnerung"), for a clear or a reminder "dauer_s" and "extremwert", and
// "programmende": true for a clear at the program's end.
char* putAlarmJson(char* out, char* end, const Alarm& alarm, std::int64_t ms);

// The name of the alarm's limit in the list and the messages: "min", "max", "anstieg",
// "keine Messwerte".
std::string_view alarmLimitName(AlarmLimit limit);

}  // namespace app
