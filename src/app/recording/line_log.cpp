// Opening, growing and closing a file of whole lines, written by a thread of its own.
#include "app/recording/line_log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/common/report_error.h"
#include "app/recording/save_guard.h"
#include "platform/cp437.h"
#include "platform/errno_text.h"
#include "platform/machine.h"

namespace app {

namespace {

// The logs open now, for the end of the program.
std::array<LineLog*, 8> openLogs{};

void enlist(LineLog* log) {
  for (LineLog*& slot : openLogs)
    if (!slot) {
      slot = log;
      return;
    }
}

void delist(LineLog* log) {
  for (LineLog*& slot : openLogs)
    if (slot == log) slot = nullptr;
}

bool waitForRoom = false;

// How long the writer waits after a write for more lines before it asks to be woken: the
// longest a line handed over waits to be written (and so what a kill -9 could take of it).
constexpr std::chrono::milliseconds kLingerTime{1};

// The most the writer copies out of the ring for one write.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

}  // namespace

LineLog::LineLog(std::unique_ptr<RecordFile> file, LineLogTiming timing)
    : file_(std::move(file)), timing_(timing) {}

LineLog::~LineLog() {
  std::string ignored;
  close(ignored);
}

bool LineLog::open(const std::string& path, std::string_view header, std::string_view what,
                   std::string& error) {
  std::string ignored;
  close(ignored);
  what_ = std::string(what);
  // Runtime errors name the file in the system's code page, as they do for its own files.
  subject_.clear();
  platform::utf8ToCp437(
      path, [&](char code) { subject_.append(code); }, platform::MissingInCp437::Question);
  // A FIFO whose reader has gone fails its write with EPIPE, which is told as such, instead of
  // ending the program silently by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  const RecordFile::Opened opened = file_->open(path);
  const auto fail = [&](int errnoValue) {
    const std::string why =
        errnoValue == EWOULDBLOCK
            ? std::string("ein anderes Programm zeichnet schon in diese Datei auf")
            : platform::errnoText(errnoValue);
    error = what_ + " in " + path + " nicht möglich: " + why;
    file_->close();
    return false;
  };
  if (opened.error != 0) return fail(opened.error);
  // A line cut off by a crash gets its end, so the first new line stands on a line of its own.
  const std::string_view start = opened.empty ? header : opened.endsInLine ? "" : "\n";
  if (!start.empty()) {
    int result = file_->append(start);
    if (result == 0) result = file_->sync();
    if (result != 0) return fail(result);
  }
  device_ = opened.device;
  inode_ = opened.inode;
  ring_.assign(timing_.bufferBytes, '\0');
  chunk_.assign(kChunkBytes < timing_.bufferBytes ? kChunkBytes : timing_.bufferBytes, '\0');
  handed_ = 0;
  taken_ = 0;
  written_ = synced_ = 0;
  writerIdle_ = false;
  stop_ = false;
  failure_ = 0;
  unwritten_ = 0;
  toldBehind_ = false;
  writer_ = std::thread([this] { writerLoop(); });
  open_ = true;
  enlist(this);
  // Alt-P or Alt-O saving into it would cut it off and put the settings in its place.
  protectFromSaves(this, device_, inode_, " ist die laufende " + what_);
  return true;
}

platform::ProgramHalt LineLog::failureHalt(int errnoValue) const {
  // A pipe's reader that has gone is no full disk, though the code stays that of a write.
  if (errnoValue == EPIPE) {
    return platform::runtimeErrorHalt(101, subject_.view(),
                                      "Schreibfehler (der Leser der Pipe ist fort)");
  }
  return platform::runtimeErrorHalt(platform::dosWriteErrorFromErrno(errnoValue), subject_.view());
}

void LineLog::append(std::string_view bytes) {
  if (!open_) return;
  if (const int failure = failure_.load(std::memory_order_acquire); failure != 0) {
    std::string ignored;
    close(ignored);
    throw failureHalt(failure);
  }
  const std::uint64_t handed = handed_.load(std::memory_order_relaxed);
  const auto room = [&] {
    return ring_.size() - static_cast<std::size_t>(handed - taken_.load(std::memory_order_acquire));
  };
  if (waitForRoom && bytes.size() <= ring_.size() && room() < bytes.size()) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return room() >= bytes.size() || failure_.load() != 0; });
  }
  const bool behind = room() < bytes.size();
  if (!behind) {
    // In at most two pieces: up to the ring's end, the rest from its start.
    const std::size_t at = static_cast<std::size_t>(handed % ring_.size());
    const std::size_t first = std::min(bytes.size(), ring_.size() - at);
    std::memcpy(ring_.data() + at, bytes.data(), first);
    std::memcpy(ring_.data(), bytes.data() + first, bytes.size() - first);
    // Published before the writer's idleness is read: a writer that went idle before it sees
    // the bytes when it checks again, or is seen idle here and woken.
    handed_.store(handed + bytes.size(), std::memory_order_seq_cst);
  }
  if (behind) {
    ++unwritten_;
    if (!toldBehind_) {
      toldBehind_ = true;
      if (platform::Host* host = platform::machine().host)
        host->alert("Datenträger kommt nicht nach: Zeilen gehen verloren");
    }
    return;
  }
  // A writer that is busy or lingers after its last write takes the line without a wake-up.
  if (writerIdle_.load(std::memory_order_seq_cst)) {
    {
      const std::lock_guard lock(mutex_);
      writerIdle_.store(false, std::memory_order_relaxed);
    }
    wake_.notify_one();
  }
}

int LineLog::writeLines(std::string_view lines) {
  const int e = file_->append(lines);
  if (e == 0) return 0;
  // The device took none of them: each line that still fits goes in on its own, so that the
  // file ends with the last line before the one that failed.
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::size_t length = end == std::string_view::npos ? lines.size() : end + 1;
    if (length == lines.size()) return e;  // the last line has failed already
    if (const int again = file_->append(lines.substr(0, length)); again != 0) return again;
    lines.remove_prefix(length);
  }
  return e;
}

void LineLog::writerLoop() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  bool dirty = false;  // written and not yet synced
  Clock::time_point syncDue{};
  for (;;) {
    const auto waiting = [&] { return handed_.load() - taken_.load(std::memory_order_relaxed); };
    const auto due = [&] { return waiting() > 0 || stop_ || (dirty && syncAsked_); };
    if (!due()) {
      // After a write the writer lingers a moment and takes what came meanwhile in one write:
      // lines handed over in quick succession (a run on the virtual clock) cost no wake-up
      // each. Only then it waits to be woken.
      wake_.wait_for(lock, kLingerTime, [&] { return stop_ || (dirty && syncAsked_); });
      if (!due()) {
        writerIdle_.store(true, std::memory_order_seq_cst);
        if (dirty) {
          wake_.wait_until(lock, syncDue, due);
        } else {
          wake_.wait(lock, due);
        }
        writerIdle_.store(false, std::memory_order_relaxed);
      }
    }
    std::size_t taken = 0;
    const std::uint64_t from = taken_.load(std::memory_order_relaxed);
    const std::size_t used =
        static_cast<std::size_t>(handed_.load(std::memory_order_acquire) - from);
    if (used > 0) {
      const std::size_t tail = static_cast<std::size_t>(from % ring_.size());
      taken = used < chunk_.size() ? used : chunk_.size();
      const std::size_t first = std::min(taken, ring_.size() - tail);
      std::memcpy(chunk_.data(), ring_.data() + tail, first);
      std::memcpy(chunk_.data() + first, ring_.data(), taken - first);
      // Whole lines only: a failed write takes its bytes back and leaves whole lines.
      if (taken < used) {
        while (taken > 0 && chunk_[taken - 1] != '\n')
          --taken;
        if (taken == 0) taken = used < chunk_.size() ? used : chunk_.size();
      }
      taken_.store(from + taken, std::memory_order_release);
    }
    const bool stopping = stop_ && used == taken;
    const bool asked = syncAsked_;
    syncAsked_ = false;
    lock.unlock();
    if (failure_.load(std::memory_order_relaxed) == 0) {
      if (taken > 0) {
        if (const int e = writeLines(std::string_view(chunk_.data(), taken)); e != 0) {
          failure_.store(e, std::memory_order_release);
        } else if (!dirty) {
          dirty = true;
          syncDue = Clock::now() + timing_.syncInterval;
        }
      }
    }
    // Synced at the interval after the first line not yet synced, at the end, and when finish
    // asks: a power cut loses at most the lines of one interval.
    const bool syncNow = dirty && (stopping || asked || Clock::now() >= syncDue);
    bool synced = false;
    if (syncNow && failure_.load(std::memory_order_relaxed) == 0) {
      if (const int e = file_->sync(); e != 0) failure_.store(e, std::memory_order_release);
      dirty = false;
      synced = true;
    }
    lock.lock();
    written_ += taken;
    if (synced || failure_.load(std::memory_order_relaxed) != 0) synced_ = written_;
    done_.notify_all();
    if (stopping) return;
  }
}

bool LineLog::finish(platform::ProgramHalt& halt) {
  if (!open_) return true;
  {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = handed_.load();
    syncAsked_ = true;  // at once, not at the interval
    wake_.notify_one();
    done_.wait(lock,
               [&] { return (written_ >= target && synced_ >= target) || failure_.load() != 0; });
  }
  if (const int failure = failure_.load(); failure != 0) {
    halt = failureHalt(failure);
    return false;
  }
  return true;
}

void LineLog::stopWriter() {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

bool LineLog::close(std::string& error) {
  if (!open_) return true;
  open_ = false;
  delist(this);
  unprotect(this);
  stopWriter();
  ring_ = {};
  chunk_ = {};
  const int failure = failure_.load();
  const int result = file_->close();
  if (failure != 0) {
    error = what_ + ": Schreiben fehlgeschlagen: " + platform::errnoText(failure);
    return false;
  }
  if (result == 0) return true;
  error = what_ + ": Schließen fehlgeschlagen: " + platform::errnoText(result);
  return false;
}

platform::ProgramHalt finishLineLogs(const platform::ProgramHalt& end) {
  platform::ProgramHalt result = end;
  for (LineLog* log : openLogs) {
    if (!log) continue;
    platform::ProgramHalt failed;
    if (!log->finish(failed)) {
      // Closed as a failure during the run closes it.
      std::string ignored;
      log->close(ignored);
      if (result.code == 0) result = failed;
    }
    if (log->unwrittenLines() > 0) {
      reportError(log->what() + ": " + std::to_string(log->unwrittenLines()) +
                  " Zeilen nicht geschrieben, der Datenträger kam nicht nach");
    }
  }
  return result;
}

void setLineLogsWaitForRoom(bool wait) {
  waitForRoom = wait;
}

}  // namespace app
