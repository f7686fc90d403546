// The bounded queue of notices and its delivering thread.
#include <algorithm>
#include <utility>

#include "hosts/notify/notice.h"

namespace hosts {

NoticeQueue::NoticeQueue(std::size_t capacity, DeliverNotice deliver, RetryTiming timing)
    : deliver_(std::move(deliver)), timing_(timing), ring_(std::max<std::size_t>(capacity, 1)) {
  worker_ = std::thread([this] { run(); });
}

NoticeQueue::~NoticeQueue() {
  finish(std::chrono::milliseconds{0});
}

bool NoticeQueue::post(const Notice& notice) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ || count_ == ring_.size()) {
      ++report_.dropped;
      return false;
    }
    ring_[(head_ + count_) % ring_.size()] = notice;
    ++count_;
    ++report_.posted;
  }
  wake_.notify_one();
  return true;
}

NoticeReport NoticeQueue::finish(std::chrono::milliseconds bound) {
  {
    const std::lock_guard lock(mutex_);
    if (finished_) return report_;
    if (!stopping_) {
      stopping_ = true;
      deadline_ = std::chrono::steady_clock::now() + bound;
    }
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  const std::lock_guard lock(mutex_);
  finished_ = true;
  return report_;
}

void NoticeQueue::run() {
  using Clock = std::chrono::steady_clock;
  Notice current;
  std::unique_lock lock(mutex_);
  const auto outOfTime = [this] { return stopping_ && Clock::now() >= deadline_; };
  for (;;) {
    wake_.wait(lock, [this] { return count_ > 0 || stopping_; });
    if (count_ == 0 || outOfTime()) break;
    current = ring_[head_];
    lock.unlock();
    std::string error;
    Delivery delivery = deliver_(current, error);
    std::chrono::milliseconds backoff = timing_.first;
    lock.lock();
    while (delivery == Delivery::Retry) {
      if (report_.firstError.empty()) report_.firstError = error;
      const Clock::time_point retryAt = Clock::now() + backoff;
      for (;;) {
        const Clock::time_point limit = stopping_ ? std::min(retryAt, deadline_) : retryAt;
        if (Clock::now() >= limit) break;
        wake_.wait_until(lock, limit);
      }
      if (outOfTime()) break;
      lock.unlock();
      error.clear();
      delivery = deliver_(current, error);
      backoff = std::min(backoff * 2, timing_.longest);
      lock.lock();
    }
    if (delivery == Delivery::Retry) break;  // the end's bound ran out: it stays queued
    if (delivery == Delivery::Done) {
      ++report_.delivered;
    } else {
      ++report_.failed;
      if (report_.firstError.empty()) report_.firstError = error;
    }
    head_ = (head_ + 1) % ring_.size();
    --count_;
  }
  report_.undelivered = count_;
}

}  // namespace hosts
