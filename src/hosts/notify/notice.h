// The notices of alarm events and their bounded queue: the sampling thread copies a notice in,
// a thread of the queue's own hands it on (a command, a webhook) and retries what may succeed.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hosts {

// A text of at most N bytes held in place: what does not fit is cut off.
template <std::size_t N>
struct NoticeText {
  std::array<char, N> chars{};
  std::size_t size = 0;

  void assign(std::string_view text) {
    size = text.size() < N ? text.size() : N;
    for (std::size_t i = 0; i < size; ++i)
      chars[i] = text[i];
  }
  std::string_view view() const { return {chars.data(), size}; }
};

// One event as the notifiers get it, every text formed by the alarm (UTF-8).
struct Notice {
  // The event's variables, "NAME=VALUE" each followed by a NUL, for a command's environment.
  NoticeText<1024> environment;
  NoticeText<768> json;  // the event as a JSON object, a webhook's body
  NoticeText<192> text;  // one line for a person ("Alarm Kanal 1: ...")
  NoticeText<96> title;  // a short title (ntfy's Title header), ASCII
  NoticeText<48> tags;   // ntfy's Tags header: comma-separated emoji names
  int priority = 3;      // ntfy's priority, 1 (min) to 5 (urgent)
};

// What a notifier made of one notice.
enum class Delivery {
  Done,    // delivered
  Retry,   // not now (the server is down or busy): again after a back-off
  Failed,  // given up for this notice (refused, the command failed): counted, the next follows
};

// Delivers one notice; on Retry and Failed `error` says why, in words for the user.
using DeliverNotice = std::function<Delivery(const Notice& notice, std::string& error)>;

// The back-off between retries of one notice: the first wait, doubled after each retry up to
// the longest.
struct RetryTiming {
  std::chrono::milliseconds first{500};
  std::chrono::milliseconds longest{4000};
};

// What became of the notices of a queue, told at its end.
struct NoticeReport {
  std::uint64_t posted = 0;       // taken into the queue
  std::uint64_t dropped = 0;      // refused: the queue was full
  std::uint64_t delivered = 0;    // delivered
  std::uint64_t failed = 0;       // given up (Delivery::Failed)
  std::uint64_t undelivered = 0;  // still queued or retried when the end's bound ran out
  std::string firstError;         // the reason of the first failure or retry, if any
};

// A ring of `capacity` notices prepared at construction and the thread that empties it, one
// notice after the other in the order posted. Posting copies the notice under a short lock and
// never waits for the thread, the disk or the network, and allocates nothing.
class NoticeQueue {
 public:
  NoticeQueue(std::size_t capacity, DeliverNotice deliver, RetryTiming timing = {});
  NoticeQueue(const NoticeQueue&) = delete;
  NoticeQueue& operator=(const NoticeQueue&) = delete;
  ~NoticeQueue();  // finishes with no time for what is left

  // Copies `notice` into the ring; false when it is full (the notice is counted as dropped).
  bool post(const Notice& notice);

  // Lets the thread deliver what is queued for at most `bound`, then stops it. What was not
  // delivered by then is counted as undelivered. A second call gives the same report.
  NoticeReport finish(std::chrono::milliseconds bound);

 private:
  void run();

  DeliverNotice deliver_;
  RetryTiming timing_;
  std::vector<Notice> ring_;  // [head_, head_ + count_) modulo its size
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool stopping_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point deadline_{};
  NoticeReport report_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread worker_;
};

}  // namespace hosts
