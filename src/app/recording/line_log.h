// A file of whole lines that only grows: a header when it is new, each line handed to a writer
// thread that writes it at once and syncs the disk on a bounded interval, a failed write
// ending the program like the system's own files.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/recording/record_file.h"
#include "app/recording/recording_format.h"
#include "platform/bounded_text.h"
#include "platform/halt.h"

namespace app {

// How the writer thread keeps the file.
struct LineLogTiming {
  // The longest a written line waits for the disk's sync: a power cut loses at most the lines
  // of this interval (and of the sync under way). A crash or kill -9 of the program loses
  // none that were written; the writer writes each line as soon as it is handed over.
  std::chrono::milliseconds syncInterval{250};
  // Room for lines handed over and not yet written (some 4,000 lines of the recorder, 40 s of
  // unit "s" at 100 lines a second): what a slow or stalled disk may fall behind.
  std::size_t bufferBytes = std::size_t{1} << 20;
  // The longest one write or sync may hang before the log is given up: the end of the program
  // waits no longer for it (the program ends with its lines counted), and a run that waits for
  // room (the virtual clock) takes it as a disk that does not keep up.
  std::chrono::milliseconds stallTime{5000};
  // A full device (ENOSPC, EDQUOT), or one with less than `keepFreeBytes` left after the
  // write, as a service wants it: instead of the runtime error 101 the lines are counted as not
  // written, and so are all after them until the program resumes the log (resumeAfterFull),
  // which it does at a run of its own once the device has room again (roomAgain).
  bool skipWhenFull = false;
  // 0: each line is written as soon as it is handed over. Else the writer takes the lines in
  // one write at this interval and is never woken for one: what a kill -9 may take grows to
  // the lines of the interval, and the wake-ups per line go (a service at 100 lines a second).
  std::chrono::milliseconds batchTime{0};
  std::uint64_t keepFreeBytes = 0;
};

// The lines as read, handed over with them (LineLog::append's `read`) in a second ring of
// fixed-size records, so that the writer thread need not read a line back: the program's thread
// alone puts a record in (a copy, no lock, no allocation), the writer alone takes one out. A
// record that finds no room is counted and left out; its line is then read.
class LineRecords {
 public:
  // Room for at least `capacity` records (a power of two), emptied (allocates: before the
  // threads use it).
  void reset(std::size_t capacity);
  bool empty() const { return ring_.empty(); }
  // On the program's thread: the record of the line at byte `at` of those handed over since
  // open, `length` bytes with its line end, put before the line's bytes are published. False
  // when there is no room.
  bool put(std::uint64_t at, std::size_t length, const RecordedLine& line);
  // On the writer thread: the record of the line at byte `at` and its length, when it has one
  // (the records of lines before it, given up for a full device, are dropped on the way).
  bool take(std::uint64_t at, RecordedLine& out, std::size_t& length);

 private:
  struct Record {
    std::uint64_t at = 0;
    std::size_t length = 0;
    RecordedLine line;
  };
  std::vector<Record> ring_;
  std::size_t mask_ = 0;  // ring_.size() - 1
  std::atomic<std::uint64_t> handed_{0};
  std::atomic<std::uint64_t> taken_{0};
};

// What the writer thread tells of the file it writes, on that thread: the file opened (also
// each file it moves to) with the space the log keeps free on its device, the whole lines just
// written into it (`at`: the byte of the first of them among those handed over since open,
// whose records `records` holds), each sync, and the file closed.
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  virtual void opened(const std::string& path, std::uint64_t keepFreeBytes) = 0;
  virtual void written(std::string_view lines, std::uint64_t at, LineRecords& records) = 0;
  virtual void synced() = 0;
  virtual void closed() = 0;
};

// How a log spreads over several files, each with the header first.
struct LineLogFiles {
  // The most bytes a file holds (0: no limit): the line that would pass it starts the next
  // numbered file (run.csv, run.1.csv, run.2.csv ...). A log opened again goes on in the
  // highest number there is.
  std::uint64_t maxBytes = 0;
  // Called by the writer thread once it has moved from file `from` to file `to`.
  std::function<void(const std::string& from, const std::string& to)> moved;
};

// The name of file `number` of the numbered files of `path`: "run.csv" itself for 0, else
// "run.N.csv" ("run.N" after a name without ".csv").
std::string numberedFile(const std::string& path, unsigned number);

class LineLog {
 public:
  explicit LineLog(std::unique_ptr<RecordFile> file = std::make_unique<PosixRecordFile>(),
                   LineLogTiming timing = {});
  LineLog(const LineLog&) = delete;
  LineLog& operator=(const LineLog&) = delete;
  ~LineLog();

  // Opens `path` (UTF-8) for appending, never truncating, locks it for the run (a second
  // program recording into it is refused), writes `header` when the file is new or empty (a
  // line cut off by a crash gets its end) and starts the writer. Returns false with `error`
  // saying why `what` ("Aufzeichnung") cannot go into the file.
  bool open(const std::string& path, std::string_view header, std::string_view what,
            std::string& error);
  // Hands `bytes` (whole lines) to the writer without waiting for the disk and without
  // allocating. A failure the writer has met ends the program here with the runtime error of
  // the file (its DOS code, 101 for a full disk); every line before it stays whole. When the
  // buffer has no room (the disk has fallen behind by all of it) the lines are counted as not
  // written, and the host is told once (unless setLineLogsWaitForRoom asks to wait). `read`,
  // when given, is what the line (one line) reads as: the observer takes it instead of reading
  // the line (app/recording/recording_format.h: recordedLineOf).
  void append(std::string_view bytes, const RecordedLine* read = nullptr);
  // Spreads the log over several files from its next open.
  void setFiles(LineLogFiles files) { files_ = std::move(files); }
  // Before open: `observer` is told of the file by the writer thread (nullptr: nobody).
  void setObserver(LineObserver* observer) { observer_ = observer; }
  // From the lines handed over next the log goes on in the file `path` (a day's file), header
  // first when it is new; the writer moves at that line. False, and nothing changes, while four
  // moves asked before have not been made yet, or for a name too long. Allocates nothing.
  bool moveTo(std::string_view path);
  // Waits until every line handed over is written and synced, or until one write has hung for
  // the stall time (a FIFO whose reader stopped, a stalled network share). Returns false with
  // `halt` set to the runtime error of the file when a write or the sync failed or hung.
  bool finish(platform::ProgramHalt& halt);
  // Finishes, stops the writer and closes the file. Returns false with `error` when the
  // device reports a failure.
  bool close(std::string& error);

  bool isOpen() const { return open_; }
  const std::string& what() const { return what_; }
  // Bytes handed over since open, and of those the bytes the writer has taken to write: a
  // writer that stays behind (a stalled disk) takes nothing while more is handed over. Either
  // thread may ask; neither waits.
  std::uint64_t handedBytes() const;
  std::uint64_t takenBytes() const;
  // Lines given up for a full device (LineLogTiming::skipWhenFull) since open; whether lines
  // are given up now; whether the device has room again since (the writer looks at each
  // line it gives up); and, from the program's thread, the end of giving up.
  std::uint64_t skippedLines() const;
  bool deviceFull() const;
  bool roomAgain() const;
  void resumeAfterFull();
  // Lines that found no room in the buffer since open.
  std::uint64_t unwrittenLines() const { return unwritten_; }
  // Lines handed over with what they read as, whose record found no room since open (the
  // observer reads them instead).
  std::uint64_t droppedRecords() const { return droppedRecords_; }
  // Lines handed over and not (yet) written: those a writer that hangs still holds.
  std::uint64_t pendingLines() const;
  // Whether the writer has hung in one write past its stall time, at finish.
  bool stalled() const { return stalled_; }
  // The file's identity while it is open (device and inode; 0 and 0 when it is none).
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

 private:
  struct Writer;  // what the writer thread shares with the program's thread
  platform::ProgramHalt failureHalt(int errnoValue) const;
  platform::ProgramHalt stallHalt() const;
  void stopWriter();

  LineLogTiming timing_;
  bool open_ = false;
  std::string what_;
  platform::BoundedText<255> subject_;  // the file's name in CP437, for runtime errors
  dev_t device_ = 0;
  ino_t inode_ = 0;
  // Owned with the writer thread: a writer that hangs in a write when the program ends is left
  // to the end of the process with what it uses, instead of holding the end up.
  std::shared_ptr<Writer> writer_;
  std::thread thread_;
  LineLogFiles files_;
  LineObserver* observer_ = nullptr;

  std::uint64_t handedLines_ = 0;  // lines handed over since open
  std::uint64_t unwritten_ = 0;
  std::uint64_t droppedRecords_ = 0;
  bool toldBehind_ = false;
  bool stalled_ = false;  // the writer hung in a write past its stall time
};

// Waits until every open line log has written and synced what it was handed, at the end of
// the program, each at most until its writer has hung for its stall time. Returns `end`, or
// the runtime error of a log whose writing failed in place of an ordinary end (code 0), or of
// one whose writer hung in place of any end but a runtime error, and writes a line on standard
// error for a log that lost lines (how many, and why).
platform::ProgramHalt finishLineLogs(const platform::ProgramHalt& end);

// Whether a log whose buffer is full waits for room (true) or counts the lines as not written
// (false, the default). A run on the virtual clock loses no time by waiting, so the headless
// host waits; a run on the real clock must not miss its samples for the disk.
void setLineLogsWaitForRoom(bool wait);

}  // namespace app
