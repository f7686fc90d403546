// Opening, growing and closing a file of whole lines, written by a thread of its own.
#include "app/recording/line_log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>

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

// What a write may take of the device beyond its bytes: a file system allocates whole blocks
// (4 KiB), so a line that starts a block takes all of it.
constexpr std::uint64_t kBlockMargin = 8192;

// The most the writer copies out of the ring for one write.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

using Clock = std::chrono::steady_clock;

std::int64_t ticksOf(Clock::time_point t) {
  return std::max<std::int64_t>(1, t.time_since_epoch().count());
}

}  // namespace

// What the writer thread uses: shared with the program's thread, and kept alive by the writer as
// long as it runs, so that a writer left hanging in a write at the program's end touches nothing
// that has gone.
struct LineLog::Writer {
  Writer(std::unique_ptr<RecordFile> f, const LineLogTiming& t) : file(std::move(f)), timing(t) {}
  void loop();
  // Writes `lines`, counting in `linesDone` those that went in whole.
  int writeLines(std::string_view lines, std::uint64_t& linesDone);
  // The byte of `lines` (within chunk) among those handed over.
  std::uint64_t byteOf(std::string_view lines) const {
    return chunkAt + static_cast<std::uint64_t>(lines.data() - chunk.data());
  }
  // Waits on `done` until `ready`, or until one write or sync has hung for the stall time;
  // false for a hang.
  template <typename Ready>
  bool waitUnlessHung(std::unique_lock<std::mutex>& lock, Ready ready);

  std::unique_ptr<RecordFile> file;
  LineLogTiming timing;
  // The ring of bytes handed over, [taken, handed) modulo its size: the program's thread alone
  // puts bytes in and moves handed, the writer alone takes them out and moves taken, so a
  // hand-over takes no lock unless the writer waits to be woken. The rest under mutex.
  std::vector<char> ring;
  std::atomic<std::uint64_t> handed{0};        // bytes handed over since open
  std::atomic<std::uint64_t> taken{0};         // of those, taken out of the ring by the writer
  std::uint64_t written = 0;                   // of those, written (or given up after a failure)
  std::uint64_t synced = 0;                    // of those, synced
  std::atomic<std::uint64_t> writtenLines{0};  // lines written (or given up) since open
  std::atomic<std::uint64_t> skippedLines{0};  // of those, given up for a full device
  std::atomic<bool> full{false};       // the device was full: lines are given up until resumed
  std::atomic<bool> spaceBack{false};  // while full: the device has room again
  // When the write or sync under way began (ticks of the steady clock), 0 while none is.
  std::atomic<std::int64_t> busySince{0};
  bool appending = false;  // the write under way is of chunk (not a sync)
  bool stop = false;
  bool ended = false;                   // the writer has returned
  bool syncAsked = false;               // finish waits for a sync now
  std::atomic<bool> writerIdle{false};  // the writer waits to be woken
  std::mutex mutex;
  std::condition_variable wake;  // the writer: bytes or the stop have come
  std::condition_variable done;  // the program: bytes have been written and synced
  std::atomic<int> failure{0};   // errno value of the writer's first failure
  std::vector<char> chunk;       // the writer's copy of the bytes it writes
  std::uint64_t chunkAt = 0;     // the byte of chunk's first among those handed over
  LineRecords records;           // what the lines read as, where they were handed with it

  // The files: the one written now, its size, its number among the numbered files of `base`.
  LineLogFiles files;
  LineObserver* observer = nullptr;  // told of the file, on this thread
  std::string header;
  std::string path;
  std::string base;
  unsigned number = 0;
  std::uint64_t fileBytes = 0;
  // The moves the program asked for, in order: each to its path at byte `at` of those handed
  // over. The program alone fills a slot and moves movesAsked, the writer alone takes one and
  // moves movesMade.
  static constexpr std::uint64_t kNoMove = std::numeric_limits<std::uint64_t>::max();
  struct Move {
    std::array<char, 4096> path{};
    std::size_t length = 0;
    std::uint64_t at = 0;
  };
  std::array<Move, 4> moves{};
  std::atomic<std::uint64_t> movesAsked{0};
  std::atomic<std::uint64_t> movesMade{0};
  // Byte of the next move, kNoMove when none waits.
  std::uint64_t nextMoveAt() const {
    const std::uint64_t made = movesMade.load(std::memory_order_relaxed);
    if (made == movesAsked.load(std::memory_order_acquire)) return kNoMove;
    return moves[made % moves.size()].at;
  }

  // Writes `lines`, into the next numbered file where they would pass the size limit.
  int writeSplit(std::string_view lines, std::uint64_t& linesDone);
  // Syncs and closes the file, opens `to` (the header first when it is new) and tells it.
  int moveFile(const std::string& to);
};

template <typename Ready>
bool LineLog::Writer::waitUnlessHung(std::unique_lock<std::mutex>& lock, Ready ready) {
  for (;;) {
    if (ready()) return true;
    const Clock::time_point now = Clock::now();
    const std::int64_t since = busySince.load();
    Clock::time_point deadline = now + timing.stallTime;
    if (since != 0) {
      deadline = Clock::time_point(Clock::duration(since)) + timing.stallTime;
      if (now >= deadline) return false;
    }
    done.wait_until(lock, deadline);
  }
}

LineLog::LineLog(std::unique_ptr<RecordFile> file, LineLogTiming timing)
    : timing_(timing), writer_(std::make_shared<Writer>(std::move(file), timing)) {}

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
  if (!writer_ || !writer_->file) {
    // A writer left hanging at an earlier end still holds the device.
    error = what_ + " in " + path + " nicht möglich: " + platform::errnoText(EBUSY);
    return false;
  }
  RecordFile& file = *writer_->file;
  // Numbered files go on in the highest number there is.
  std::string opening = path;
  unsigned number = 0;
  if (files_.maxBytes > 0) {
    std::error_code unknown;
    while (std::filesystem::exists(numberedFile(path, number + 1), unknown))
      ++number;
    opening = numberedFile(path, number);
  }
  // A FIFO whose reader has gone fails its write with EPIPE, which is told as such, instead of
  // ending the program silently by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  const RecordFile::Opened opened = file.open(opening);
  const auto fail = [&](int errnoValue) {
    const std::string why =
        errnoValue == EWOULDBLOCK
            ? std::string("ein anderes Programm zeichnet schon in diese Datei auf")
            : platform::errnoText(errnoValue);
    error = what_ + " in " + path + " nicht möglich: " + why;
    file.close();
    return false;
  };
  if (opened.error != 0) return fail(opened.error);
  // A line cut off by a crash gets its end, so the first new line stands on a line of its own.
  const std::string_view start = opened.empty ? header : opened.endsInLine ? "" : "\n";
  if (!start.empty()) {
    int result = file.append(start);
    if (result == 0) result = file.sync();
    if (result != 0) return fail(result);
  }
  device_ = opened.device;
  inode_ = opened.inode;
  // A fresh state for the thread, the device handed on to it.
  writer_ = std::make_shared<Writer>(std::move(writer_->file), timing_);
  Writer& w = *writer_;
  w.files = files_;
  w.observer = observer_;
  w.header = std::string(header);
  w.path = opening;
  w.base = path;
  w.number = number;
  std::error_code unknownSize;
  const std::uintmax_t size = std::filesystem::file_size(opening, unknownSize);
  w.fileBytes = unknownSize ? start.size() : size;
  w.ring.assign(timing_.bufferBytes, '\0');
  w.chunk.assign(kChunkBytes < timing_.bufferBytes ? kChunkBytes : timing_.bufferBytes, '\0');
  // A record a line of some 128 bytes or more: as many as the bytes' ring holds lines.
  if (observer_) w.records.reset(std::max<std::size_t>(64, timing_.bufferBytes / 128));
  droppedRecords_ = 0;
  handedLines_ = 0;
  unwritten_ = 0;
  toldBehind_ = false;
  stalled_ = false;
  thread_ = std::thread([shared = writer_] { shared->loop(); });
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
  // The sync found the file removed: what was written since is lost with it.
  if (errnoValue == ENOENT) {
    return platform::runtimeErrorHalt(101, subject_.view(),
                                      "Schreibfehler (die Datei wurde gelöscht)");
  }
  return platform::runtimeErrorHalt(platform::dosWriteErrorFromErrno(errnoValue), subject_.view());
}

platform::ProgramHalt LineLog::stallHalt() const {
  return platform::runtimeErrorHalt(101, subject_.view(),
                                    "Schreibfehler (die Datei nimmt nichts an)");
}

std::string numberedFile(const std::string& path, unsigned number) {
  if (number == 0) return path;
  const std::string n = "." + std::to_string(number);
  if (path.size() > 4 && path.ends_with(".csv"))
    return path.substr(0, path.size() - 4) + n + ".csv";
  return path + n;
}

bool LineLog::moveTo(std::string_view path) {
  if (!open_ || !writer_) return false;
  Writer& w = *writer_;
  const std::uint64_t asked = w.movesAsked.load(std::memory_order_relaxed);
  if (asked - w.movesMade.load(std::memory_order_acquire) >= w.moves.size()) return false;
  Writer::Move& move = w.moves[asked % w.moves.size()];
  if (path.size() > move.path.size()) return false;
  std::memcpy(move.path.data(), path.data(), path.size());
  move.length = path.size();
  move.at = w.handed.load(std::memory_order_relaxed);
  w.movesAsked.store(asked + 1, std::memory_order_release);
  // A writer that waits to be woken takes the move now.
  if (w.writerIdle.load(std::memory_order_seq_cst)) {
    {
      const std::lock_guard lock(w.mutex);
      w.writerIdle.store(false, std::memory_order_relaxed);
    }
    w.wake.notify_one();
  }
  return true;
}

std::uint64_t LineLog::skippedLines() const {
  return writer_ ? writer_->skippedLines.load(std::memory_order_relaxed) : 0;
}

bool LineLog::deviceFull() const {
  return writer_ && writer_->full.load(std::memory_order_relaxed);
}

bool LineLog::roomAgain() const {
  return writer_ && writer_->spaceBack.load(std::memory_order_relaxed);
}

void LineLog::resumeAfterFull() {
  if (!writer_) return;
  writer_->spaceBack.store(false);
  writer_->full.store(false);
}

std::uint64_t LineLog::handedBytes() const {
  return writer_ ? writer_->handed.load(std::memory_order_relaxed) : 0;
}

std::uint64_t LineLog::takenBytes() const {
  return writer_ ? writer_->taken.load(std::memory_order_relaxed) : 0;
}

std::uint64_t LineLog::pendingLines() const {
  if (!writer_) return 0;
  Writer& w = *writer_;
  // Under the lock the writer is either between writes or in one with the chunk it copied,
  // which it only reads there: the part of it the device has taken counts as written.
  const std::lock_guard lock(w.mutex);
  std::uint64_t written = w.writtenLines.load();
  if (w.appending && w.file) {
    const std::size_t taken = std::min(w.file->appendedSoFar(), w.chunk.size());
    written += static_cast<std::uint64_t>(
        std::count(w.chunk.begin(), w.chunk.begin() + static_cast<std::ptrdiff_t>(taken), '\n'));
  }
  return handedLines_ > written ? handedLines_ - written : 0;
}

void LineRecords::reset(std::size_t capacity) {
  std::size_t size = 1;
  while (size < capacity)
    size *= 2;
  ring_.assign(size, Record{});
  mask_ = size - 1;
  handed_.store(0);
  taken_.store(0);
}

bool LineRecords::put(std::uint64_t at, std::size_t length, const RecordedLine& line) {
  const std::uint64_t n = handed_.load(std::memory_order_relaxed);
  if (n - taken_.load(std::memory_order_acquire) >= ring_.size()) return false;
  Record& slot = ring_[n & mask_];
  slot.at = at;
  slot.length = length;
  slot.line = line;
  handed_.store(n + 1, std::memory_order_release);
  return true;
}

bool LineRecords::take(std::uint64_t at, RecordedLine& out, std::size_t& length) {
  const std::uint64_t handed = handed_.load(std::memory_order_acquire);
  for (std::uint64_t t = taken_.load(std::memory_order_relaxed); t < handed; ++t) {
    const Record& r = ring_[t & mask_];
    if (r.at > at) return false;
    const bool found = r.at == at;
    if (found) {
      out = r.line;
      length = r.length;
    }
    taken_.store(t + 1, std::memory_order_release);
    if (found) return true;
  }
  return false;
}

void LineLog::append(std::string_view bytes, const RecordedLine* read) {
  if (!open_) return;
  Writer& w = *writer_;
  if (const int failure = w.failure.load(std::memory_order_acquire); failure != 0) {
    std::string ignored;
    close(ignored);
    throw failureHalt(failure);
  }
  const std::uint64_t handed = w.handed.load(std::memory_order_relaxed);
  const auto room = [&] {
    return w.ring.size() -
           static_cast<std::size_t>(handed - w.taken.load(std::memory_order_acquire));
  };
  if (waitForRoom && bytes.size() <= w.ring.size() && room() < bytes.size()) {
    // A writer that hangs in one write gets no more waiting: its lines are counted as not
    // written until it moves again.
    std::unique_lock lock(w.mutex);
    if (!w.waitUnlessHung(lock, [&] { return room() >= bytes.size() || w.failure.load() != 0; }))
      stalled_ = true;
  }
  const bool behind = room() < bytes.size();
  if (behind) {
    ++unwritten_;
    if (!toldBehind_) {
      toldBehind_ = true;
      if (platform::Host* host = platform::machine().host)
        host->alert("Datenträger kommt nicht nach: Zeilen gehen verloren");
    }
    return;
  }
  // In at most two pieces: up to the ring's end, the rest from its start.
  const std::size_t at = static_cast<std::size_t>(handed % w.ring.size());
  const std::size_t first = std::min(bytes.size(), w.ring.size() - at);
  std::memcpy(w.ring.data() + at, bytes.data(), first);
  std::memcpy(w.ring.data(), bytes.data() + first, bytes.size() - first);
  handedLines_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  // Put before the bytes are published: a writer that sees the line sees its record.
  if (read != nullptr && !w.records.empty() && !w.records.put(handed, bytes.size(), *read))
    ++droppedRecords_;
  // Published before the writer's idleness is read: a writer that went idle before it sees
  // the bytes when it checks again, or is seen idle here and woken.
  w.handed.store(handed + bytes.size(), std::memory_order_seq_cst);
  // A writer that is busy or lingers after its last write takes the line without a wake-up.
  if (w.writerIdle.load(std::memory_order_seq_cst)) {
    {
      const std::lock_guard lock(w.mutex);
      w.writerIdle.store(false, std::memory_order_relaxed);
    }
    w.wake.notify_one();
  }
}

int LineLog::Writer::writeLines(std::string_view lines, std::uint64_t& linesDone) {
  const int e = file->append(lines);
  if (e == 0) {
    linesDone = static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
    if (observer) observer->written(lines, byteOf(lines), records);
    return 0;
  }
  // The device took none of them: each line that still fits goes in on its own, so that the
  // file ends with the last line before the one that failed.
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::size_t length = end == std::string_view::npos ? lines.size() : end + 1;
    if (length == lines.size()) return e;  // the last line has failed already
    if (const int again = file->append(lines.substr(0, length)); again != 0) return again;
    if (observer) observer->written(lines.substr(0, length), byteOf(lines), records);
    ++linesDone;
    lines.remove_prefix(length);
  }
  return e;
}

int LineLog::Writer::moveFile(const std::string& to) {
  if (const int e = file->sync(); e != 0) return e;
  if (observer) observer->closed();
  if (const int e = file->close(); e != 0) return e;
  const RecordFile::Opened opened = file->open(to);
  if (opened.error != 0) return opened.error;
  const std::string_view start = opened.empty        ? std::string_view(header)
                                 : opened.endsInLine ? std::string_view()
                                                     : std::string_view("\n");
  if (!start.empty()) {
    if (const int e = file->append(start); e != 0) return e;
  }
  std::error_code unknown;
  const std::uintmax_t size = std::filesystem::file_size(to, unknown);
  fileBytes = unknown ? start.size() : size;
  const std::string from = path;
  path = to;
  if (observer) observer->opened(to, timing.keepFreeBytes);
  if (files.moved) files.moved(from, to);
  return 0;
}

int LineLog::Writer::writeSplit(std::string_view lines, std::uint64_t& linesDone) {
  if (files.maxBytes == 0) {
    const int e = writeLines(lines, linesDone);
    if (e == 0) fileBytes += lines.size();
    return e;
  }
  while (!lines.empty()) {
    // The whole lines that fit; a file that holds nothing but its header takes a line longer
    // than the limit all the same.
    const std::uint64_t room = files.maxBytes > fileBytes ? files.maxBytes - fileBytes : 0;
    std::size_t fit = lines.size();
    if (fit > room) {
      const std::size_t end = room == 0 ? std::string_view::npos : lines.rfind('\n', room - 1);
      fit = end == std::string_view::npos ? 0 : end + 1;
    }
    if (fit == 0) {
      if (fileBytes > header.size()) {
        if (const int e = moveFile(numberedFile(base, ++number)); e != 0) return e;
        continue;
      }
      const std::size_t end = lines.find('\n');
      fit = end == std::string_view::npos ? lines.size() : end + 1;
    }
    std::uint64_t partLines = 0;
    const int e = writeLines(lines.substr(0, fit), partLines);
    linesDone += partLines;
    if (e != 0) return e;
    fileBytes += fit;
    lines.remove_prefix(fit);
  }
  return 0;
}

void LineLog::Writer::loop() {
  if (observer) observer->opened(path, timing.keepFreeBytes);
  std::unique_lock lock(mutex);
  bool dirty = false;  // written and not yet synced
  Clock::time_point syncDue{};
  for (;;) {
    const auto waiting = [&] { return handed.load() - taken.load(std::memory_order_relaxed); };
    const auto due = [&] {
      return waiting() > 0 || stop || (dirty && syncAsked) || nextMoveAt() != kNoMove;
    };
    if (!due() && timing.batchTime.count() > 0) {
      // Batches: the program never wakes the writer for a line; it looks at the interval.
      wake.wait_for(lock, timing.batchTime,
                    [&] { return stop || (dirty && syncAsked) || nextMoveAt() != kNoMove; });
    } else if (!due()) {
      // After a write the writer lingers a moment and takes what came meanwhile in one write:
      // lines handed over in quick succession (a run on the virtual clock) cost no wake-up
      // each. Only then it waits to be woken.
      wake.wait_for(lock, kLingerTime, [&] { return stop || (dirty && syncAsked); });
      if (!due()) {
        writerIdle.store(true, std::memory_order_seq_cst);
        if (dirty) {
          wake.wait_until(lock, syncDue, due);
        } else {
          wake.wait(lock, due);
        }
        writerIdle.store(false, std::memory_order_relaxed);
      }
    }
    std::size_t took = 0;
    const std::uint64_t from = taken.load(std::memory_order_relaxed);
    const std::size_t handedNow =
        static_cast<std::size_t>(handed.load(std::memory_order_acquire) - from);
    std::size_t used = handedNow;
    // A move the program asked for: the bytes before it go into the file before, and the
    // move is made once they have been written.
    const std::uint64_t moveAtNow = nextMoveAt();
    const bool moveNow = moveAtNow == from;
    if (moveAtNow != kNoMove && moveAtNow > from && moveAtNow - from < used)
      used = static_cast<std::size_t>(moveAtNow - from);
    if (moveNow) used = 0;
    if (used > 0) {
      const std::size_t tail = static_cast<std::size_t>(from % ring.size());
      took = used < chunk.size() ? used : chunk.size();
      const std::size_t first = std::min(took, ring.size() - tail);
      std::memcpy(chunk.data(), ring.data() + tail, first);
      std::memcpy(chunk.data() + first, ring.data(), took - first);
      // Whole lines only: a failed write takes its bytes back and leaves whole lines.
      if (took < used) {
        while (took > 0 && chunk[took - 1] != '\n')
          --took;
        if (took == 0) took = used < chunk.size() ? used : chunk.size();
      }
      taken.store(from + took, std::memory_order_release);
      chunkAt = from;
    }
    // The end once everything is written, a move still asked for made.
    const bool stopping = stop && handedNow == took && !moveNow && moveAtNow == kNoMove;
    const bool asked = syncAsked;
    syncAsked = false;
    const bool failed = failure.load(std::memory_order_relaxed) != 0;
    if (!failed && took > 0) busySince.store(ticksOf(Clock::now()));
    appending = !failed && took > 0;
    lock.unlock();
    if (moveNow) {
      if (failure.load(std::memory_order_relaxed) == 0) {
        busySince.store(ticksOf(Clock::now()));
        const Move& move = moves[movesMade.load(std::memory_order_relaxed) % moves.size()];
        const std::string to(move.path.data(), move.length);
        base = to;
        number = 0;
        if (const int e = moveFile(to); e != 0) failure.store(e, std::memory_order_release);
        dirty = false;
      }
      movesMade.fetch_add(1, std::memory_order_release);
    }
    std::uint64_t linesDone = 0;
    if (!failed && took > 0) {
      const std::string_view lines(chunk.data(), took);
      // Below the space to keep free the lines are not tried: the device counts as full.
      const std::int64_t room =
          timing.keepFreeBytes > 0 || full.load() ? file->freeBytes() : std::int64_t{-1};
      int e = 0;
      if (full.load()) {
        // Once full, every line is given up until the program resumes the log (at a new run,
        // so that no run has a hole); the room that has come back is told.
        e = ENOSPC;
        if (room < 0 || static_cast<std::uint64_t>(room) >= timing.keepFreeBytes + chunk.size())
          spaceBack.store(true);
      } else if (room >= 0 &&
                 static_cast<std::uint64_t>(room) < timing.keepFreeBytes + took + kBlockMargin) {
        e = ENOSPC;
      } else {
        e = writeSplit(lines, linesDone);
      }
      const bool wrote = linesDone > 0;
      if (e != 0 && timing.skipWhenFull && (e == ENOSPC || e == EDQUOT)) {
        // Whole lines given up.
        const auto all = static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
        skippedLines.fetch_add(all - linesDone);
        linesDone = all;
        full.store(true);
        e = 0;
      }
      if (e != 0) {
        failure.store(e, std::memory_order_release);
      } else if (wrote) {
        if (!dirty) {
          dirty = true;
          syncDue = Clock::now() + timing.syncInterval;
        }
      }
    }
    // Synced at the interval after the first line not yet synced, at the end, and when finish
    // asks: a power cut loses at most the lines of one interval.
    bool didSync = false;
    if (dirty && (stopping || asked || Clock::now() >= syncDue) &&
        failure.load(std::memory_order_relaxed) == 0) {
      busySince.store(ticksOf(Clock::now()));
      if (const int e = file->sync(); e != 0) {
        failure.store(e, std::memory_order_release);
      } else if (observer) {
        observer->synced();
      }
      dirty = false;
      didSync = true;
    }
    if (stopping && observer) observer->closed();
    lock.lock();
    busySince.store(0);
    appending = false;
    writtenLines.fetch_add(linesDone);
    written += took;
    // Lines given up for a full disk wait for no sync: with nothing written since the last
    // sync, all that is done is synced.
    if (didSync || failure.load(std::memory_order_relaxed) != 0 || !dirty) synced = written;
    if (stopping) ended = true;
    done.notify_all();
    if (stopping) return;
  }
}

bool LineLog::finish(platform::ProgramHalt& halt) {
  if (!open_) return true;
  Writer& w = *writer_;
  {
    std::unique_lock lock(w.mutex);
    const std::uint64_t target = w.handed.load();
    w.syncAsked = true;  // at once, not at the interval
    w.wake.notify_one();
    if (!w.waitUnlessHung(lock, [&] {
          return (w.written >= target && w.synced >= target) || w.failure.load() != 0;
        })) {
      stalled_ = true;
      halt = stallHalt();
      return false;
    }
  }
  if (const int failure = w.failure.load(); failure != 0) {
    halt = failureHalt(failure);
    return false;
  }
  return true;
}

void LineLog::stopWriter() {
  if (!thread_.joinable()) return;
  Writer& w = *writer_;
  std::unique_lock lock(w.mutex);
  w.stop = true;
  w.wake.notify_one();
  // A writer that hangs in a write is left to the end of the process, with the state it
  // shares: waiting for it would hold the end up as long as the device does.
  if (!w.waitUnlessHung(lock, [&] { return w.ended; })) {
    stalled_ = true;
    lock.unlock();
    thread_.detach();
    writer_.reset();
    return;
  }
  lock.unlock();
  thread_.join();
}

bool LineLog::close(std::string& error) {
  if (!open_) return true;
  open_ = false;
  delist(this);
  unprotect(this);
  stopWriter();
  if (!writer_) {
    error = what_ + ": Schreiben fehlgeschlagen: die Datei nimmt nichts an";
    return false;
  }
  Writer& w = *writer_;
  w.ring = {};
  w.chunk = {};
  const int failure = w.failure.load();
  const int result = w.file->close();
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
      // A failure or a hang takes the place of an ordinary end; a hang also of an end by a
      // signal, since lines were lost.
      if (result.code == 0 || (log->stalled() && result.text().empty())) result = failed;
      if (log->stalled()) {
        reportError(log->what() + ": " +
                    std::to_string(log->unwrittenLines() + log->pendingLines()) +
                    " Zeilen nicht geschrieben, die Datei nimmt nichts mehr an");
      }
      // Closed as a failure during the run closes it.
      std::string ignored;
      log->close(ignored);
      continue;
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
