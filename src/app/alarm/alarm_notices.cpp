// The alarm's notices: formed on the sampling thread, delivered by the queues' threads.
#include "app/alarm/alarm_notices.h"

#include <array>
#include <charconv>

#include "app/common/report_error.h"
#include "app/common/sample_text.h"
#include "hosts/notify/command_notice.h"
#include "hosts/notify/webhook.h"
#include "platform/cp437.h"
#include "records/settings.h"

namespace app {

namespace {

void observeAlarm(void* notifier, const Alarm& alarm) {
  static_cast<AlarmNotifier*>(notifier)->notify(alarm);
}

void observeStall(void* notifier, const Alarm& alarm) {
  static_cast<AlarmNotifier*>(notifier)->notifyStall(alarm);
}

char* putValue(char* out, char* end, double value) {
  const auto [last, ec] = std::to_chars(out, end, value);
  return ec == std::errc{} ? last : out;
}

// A CP437 text in UTF-8, without the control characters a variable cannot hold.
char* putUtf8(char* out, char* end, std::string_view cp437) {
  for (const char c : cp437) {
    const char32_t u = platform::cp437ToUnicode(static_cast<unsigned char>(c));
    char utf8[4];
    const std::size_t n = platform::encodeUtf8(u, utf8);
    if (static_cast<std::size_t>(end - out) < n) break;
    out = putText(out, end, std::string_view(utf8, n));
  }
  return out;
}

// Forms the texts of `notice` from `alarm`.
class NoticeForm {
 public:
  explicit NoticeForm(hosts::Notice& notice) : notice_(notice) {}

  // Begins the variable NAME: its value follows with the put functions, end() closes it.
  char* begin(std::string_view name) {
    out_ = putText(buffer_.data() + used_, limit(), name);
    return out_ = putChar(out_, limit(), '=');
  }
  void end(char* at) {
    at = putChar(at, limit(), '\0');
    used_ = static_cast<std::size_t>(at - buffer_.data());
  }
  char* limit() { return buffer_.data() + buffer_.size(); }
  void close() { notice_.environment.assign(std::string_view(buffer_.data(), used_)); }

 private:
  hosts::Notice& notice_;
  std::array<char, 1024> buffer_{};
  std::size_t used_ = 0;
  char* out_ = nullptr;
};

}  // namespace

AlarmNotifier::~AlarmNotifier() {
  finish();
}

bool AlarmNotifier::start(const AlarmNoticeOptions& options, std::string& error) {
  options_ = options;
  if (!options.webhook.empty()) {
    hosts::WebhookSettings settings;
    std::string why;
    if (!hosts::parseWebhookUrl(options.webhook, settings, why)) {
      error = "--alarm-webhook: " + why;
      return false;
    }
    std::shared_ptr<hosts::Webhook> client = hosts::makeWebhook(settings, why);
    if (!client) {
      error = "--alarm-webhook: " + why;
      return false;
    }
    webhook_ = std::make_unique<hosts::NoticeQueue>(
        options.queue, [client](const hosts::Notice& notice, std::string& reason) {
          return client->post(notice, reason);
        });
  }
  if (!options.command.empty()) {
    std::string why;
    const std::string program = hosts::findCommand(options.command, why);
    if (program.empty()) {
      error = "--alarm-exec: " + why;
      return false;
    }
    const std::chrono::milliseconds limit = options.commandLimit;
    command_ = std::make_unique<hosts::NoticeQueue>(
        options.queue, [program, limit](const hosts::Notice& notice, std::string& reason) {
          return hosts::runCommand(program, notice, limit, reason);
        });
  }
  return true;
}

void AlarmNotifier::notifyOf(AlarmDetector& alarms) {
  alarms_ = &alarms;
  alarms.addObserver(&observeAlarm, this);
}

void AlarmNotifier::notifyOfStalls(AlarmDetector& alarms, bool runEndDisarms) {
  alarms.watchForStalls(&observeStall, this, runEndDisarms);
}

void AlarmNotifier::notify(const Alarm& alarm) {
  if (!alarm.late) post(alarm, notice_);
}

void AlarmNotifier::notifyStall(const Alarm& alarm) {
  post(alarm, stallNotice_);
}

void AlarmNotifier::post(const Alarm& alarm, hosts::Notice& notice) {
  if (!command_ && !webhook_) return;
  const std::string_view event = alarm.event == AlarmEvent::Raise   ? "alarm"
                                 : alarm.event == AlarmEvent::Clear ? "ende"
                                                                    : "erinnerung";
  // The line for a person and the title.
  std::array<char, 192> line{};
  char* out = putAlarmText(line.data(), line.data() + line.size(), alarm);
  const std::string_view text(line.data(), static_cast<std::size_t>(out - line.data()));
  notice.text.assign(text);
  const std::size_t colon = text.find(':');
  std::array<char, 96> title{};
  out = putText(title.data(), title.data() + title.size(), "Orvenka: ");
  out = putText(out, title.data() + title.size(), text.substr(0, colon));
  if (alarm.limit == AlarmLimit::Stale)
    out = putText(out, title.data() + title.size(), " keine Messwerte");
  notice.title.assign(std::string_view(title.data(), static_cast<std::size_t>(out - title.data())));
  notice.priority = alarm.event == AlarmEvent::Clear ? 3 : 4;
  notice.tags.assign(alarm.event == AlarmEvent::Raise   ? "warning"
                     : alarm.event == AlarmEvent::Clear ? "white_check_mark"
                                                        : "hourglass");
  // The webhook's JSON.
  const std::int64_t ms = platform::epochHundredthsOf(alarm.instant) * 10;
  std::array<char, 768> json{};
  out = putAlarmJson(json.data(), json.data() + json.size(), alarm, ms);
  notice.json.assign(std::string_view(json.data(), static_cast<std::size_t>(out - json.data())));
  // The command's variables.
  NoticeForm form(notice);
  form.end(putText(form.begin("ORVENKA_EVENT"), form.limit(), event));
  form.end(putText(form.begin("ORVENKA_LIMIT"), form.limit(), alarmLimitName(alarm.limit)));
  char* at = form.begin("ORVENKA_CHANNEL");
  form.end(alarm.channel > 0 ? putNumber(at, form.limit(), alarm.channel) : at);
  at = form.begin("ORVENKA_VALUE");
  form.end(alarm.limit != AlarmLimit::Stale ? putChannelValue(at, form.limit(), alarm.value) : at);
  form.end(putValue(form.begin("ORVENKA_LEVEL"), form.limit(), alarm.level));
  form.end(putText(form.begin("ORVENKA_TIME"), form.limit(), alarm.time));
  form.end(putNumber(form.begin("ORVENKA_TIMESTAMP"), form.limit(), static_cast<long>(ms)));
  if (alarm.event != AlarmEvent::Raise) {
    at = form.begin("ORVENKA_DURATION");
    at = putNumber(at, form.limit(), static_cast<long>(alarm.durationHundredths / 100));
    at = putChar(at, form.limit(), '.');
    form.end(putNumber(at, form.limit(), static_cast<long>(alarm.durationHundredths % 100), 2));
    if (alarm.limit != AlarmLimit::Stale)
      form.end(putChannelValue(form.begin("ORVENKA_EXTREME"), form.limit(), alarm.extreme));
  }
  if (alarm.atEnd) form.end(putText(form.begin("ORVENKA_END"), form.limit(), "1"));
  form.end(putUtf8(form.begin("ORVENKA_OBJECT"), form.limit(), settings.objectName.view()));
  form.end(putText(form.begin("ORVENKA_MESSAGE"), form.limit(), text));
  form.close();
  if (command_) command_->post(notice);
  if (webhook_) webhook_->post(notice);
}

void AlarmNotifier::finish() {
  if (alarms_) {
    alarms_->stopStallWatch();  // it may tell this notifier
    alarms_->removeObserver(this);
  }
  alarms_ = nullptr;
  const auto tellReport = [](std::string_view option, const hosts::NoticeReport& r) {
    const std::uint64_t lost = r.failed + r.undelivered;
    if (lost > 0) {
      reportError(std::string(option) + ": " + std::to_string(lost) + " von " +
                  std::to_string(r.posted) + " Ereignissen nicht zugestellt (" + r.firstError +
                  ")");
    }
    if (r.dropped > 0) {
      reportError(std::string(option) + ": " + std::to_string(r.dropped) +
                  " Ereignisse verworfen, die Warteschlange war voll");
    }
  };
  if (command_) tellReport("--alarm-exec", command_->finish(options_.endBound));
  if (webhook_) tellReport("--alarm-webhook", webhook_->finish(options_.endBound));
  command_.reset();
  webhook_.reset();
}

}  // namespace app
