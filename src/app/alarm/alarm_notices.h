// The notifications of the alarm (--alarm-exec, --alarm-webhook): each event handed to a queue
// of its own and delivered on that queue's thread, never on the sampling thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "app/alarm/alarm.h"
#include "hosts/notify/notice.h"

namespace app {

struct AlarmNoticeOptions {
  std::string command;  // --alarm-exec CMD: a program file, or a name found on PATH
  std::chrono::milliseconds commandLimit{10000};  // --alarm-exec-limit
  std::string webhook;                            // --alarm-webhook URL
  std::size_t queue = 256;  // notices held for each while it is busy or its server is down
  // How long the end waits for what is still queued, for each.
  std::chrono::milliseconds endBound{10000};
};

// Observes an AlarmDetector and forms each event's notice once: its variables for the command
// (ORVENKA_EVENT, ORVENKA_LIMIT, ORVENKA_CHANNEL, ORVENKA_VALUE, ORVENKA_LEVEL, ORVENKA_TIME,
// ORVENKA_TIMESTAMP, ORVENKA_DURATION, ORVENKA_EXTREME, ORVENKA_END, ORVENKA_OBJECT,
// ORVENKA_MESSAGE), the JSON of the webhook (putAlarmJson), the line and ntfy's title, priority
// and tags. Forming and posting allocate nothing.
class AlarmNotifier {
 public:
  AlarmNotifier() = default;
  AlarmNotifier(const AlarmNotifier&) = delete;
  AlarmNotifier& operator=(const AlarmNotifier&) = delete;
  ~AlarmNotifier();

  // Finds the command, reads the URL and loads the webhook's client, then starts the queues.
  // False with `error` naming the option: a command that is not there, a URL that is no http(s)
  // URL, a build without libcurl.
  bool start(const AlarmNoticeOptions& options, std::string& error);
  // Notifies of every alarm of `alarms` until finish; with `stalls`, also of the runs whose
  // samples stop coming (AlarmDetector::watchForStalls, `runEndDisarms` as there).
  void notifyOf(AlarmDetector& alarms);
  void notifyOfStalls(AlarmDetector& alarms, bool runEndDisarms);
  // The notice of one alarm, posted to each queue (a late raise was posted by the stall watch).
  void notify(const Alarm& alarm);
  // The same on the stall watch's thread, in a notice of its own.
  void notifyStall(const Alarm& alarm);
  // Stops observing, lets the queues deliver for at most the end's bound each and writes a
  // line on standard error for each that failed, dropped or left notices undelivered.
  void finish();

  const hosts::Notice& lastNotice() const { return notice_; }

 private:
  AlarmNoticeOptions options_;
  AlarmDetector* alarms_ = nullptr;
  std::unique_ptr<hosts::NoticeQueue> command_;
  std::unique_ptr<hosts::NoticeQueue> webhook_;
  void post(const Alarm& alarm, hosts::Notice& notice);

  hosts::Notice notice_;       // the notice being formed
  hosts::Notice stallNotice_;  // the stall watch's
};

}  // namespace app
