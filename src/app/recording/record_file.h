// The recording's file seam: a file opened for appending whole lines, and its POSIX form.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// Where the sample recorder's lines go. Tests put a device of their own in its place (one that
// fills up, say); the program uses PosixRecordFile.
class RecordFile {
 public:
  virtual ~RecordFile() = default;

  struct Opened {
    int error = 0;           // errno value of a failed open, 0 when the file is open
    bool empty = true;       // the file is new or holds nothing yet
    bool endsInLine = true;  // its last byte is a line end (or it is empty)
    dev_t device = 0;        // the file's identity (0 and 0 when the device does not tell)
    ino_t inode = 0;
  };

  // Opens `path` for appending, creating it when missing; never truncates. A file that
  // another program holds open for recording is refused with EWOULDBLOCK.
  virtual Opened open(const std::string& path) = 0;
  // Appends `bytes` in one piece, into the kernel's cache of the file (a crash of the program
  // no longer loses them). Returns 0, or the errno value of the failure (ENOSPC when the
  // device took only part of them); on a failure none of `bytes` stays in the file, so every
  // line before them stays whole.
  virtual int append(std::string_view bytes) = 0;
  // Of the append under way, the bytes the device has taken already (read from another thread
  // while the append hangs; 0 when the device does not tell).
  virtual std::size_t appendedSoFar() const { return 0; }
  // Puts what was appended on the disk. Returns 0 or the errno value of the failure (ENOENT for
  // a file that was removed while it was written).
  virtual int sync() { return 0; }
  // Bytes the device still has for this file (statvfs's f_bavail), -1 when it does not tell.
  virtual std::int64_t freeBytes() const { return -1; }
  // Closes the file; returns 0 or the errno value of the failure. Closing a closed file is 0.
  virtual int close() = 0;
};

// A file of the file system, through open(2) with O_APPEND, write(2) and fdatasync(2), locked
// with flock(2) while it is open. Into a FIFO it writes whole lines in pieces of at most
// PIPE_BUF bytes, which the kernel takes whole or not at all: a reader that stops leaves no
// line in the pipe half written, and what the pipe took is known to the line.
class PosixRecordFile final : public RecordFile {
 public:
  PosixRecordFile() = default;
  PosixRecordFile(const PosixRecordFile&) = delete;
  PosixRecordFile& operator=(const PosixRecordFile&) = delete;
  ~PosixRecordFile() override { close(); }

  Opened open(const std::string& path) override;
  int append(std::string_view bytes) override;
  std::size_t appendedSoFar() const override { return appended_.load(); }
  int sync() override;
  std::int64_t freeBytes() const override;
  int close() override;

 private:
  int fd_ = -1;
  bool pipe_ = false;     // a FIFO or a socket: written in pieces the kernel takes whole
  bool regular_ = false;  // a file of the file system, which a sync finds removed (ENOENT)
  std::atomic<std::size_t> appended_{0};
};

}  // namespace app
