// Reading the files the program is given (scripts, options files, recordings) with bounds, so
// that a device that never ends (/dev/zero) or a line without end cannot fill the memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// Opens `path` for reading without waiting in the open for ever (a FIFO that no one writes would
// hold it): a FIFO's writer has 2 s to begin, else it reads as empty; the reads then wait as
// usual. Returns the descriptor, or -1 with errno.
int openForReading(const std::string& path);

// What stands at `path` (behind its links) where it is none of the files the program writes
// beside a recording: "eine FIFO", "ein Gerät", "ein Socket"; empty for a regular file, a folder
// (whose writes fail with their own error) and a name not there yet.
std::string notRegularKind(const std::string& path);

// Reads the file at `path` into `text`, at most `most` bytes. Returns 0, the errno of the failed
// open or read (a folder fails its first read with EISDIR), or EFBIG when the file holds more
// than `most` bytes.
int readWholeFile(const std::string& path, std::string& text,
                  std::size_t most = static_cast<std::size_t>(-1));

// A file without a name in the temporary folder ($TMPDIR, else /tmp), for what reads only once
// (a pipe): it holds as much as the disk, and is gone when closed or when the program ends.
class UnnamedFile {
 public:
  UnnamedFile() = default;
  UnnamedFile(UnnamedFile&& other) noexcept : fd_(other.release()) {}
  UnnamedFile& operator=(UnnamedFile&& other) noexcept;
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;
  ~UnnamedFile();

  // Makes the file; returns 0 or the errno.
  int create();
  // Appends `bytes` (written in blocks); returns 0 or the errno of the write.
  int append(std::string_view bytes);
  // Writes what is still buffered; returns 0 or the errno.
  int flush();
  bool open() const { return fd_ >= 0; }
  // The descriptor, now the caller's.
  int release();

 private:
  int fd_ = -1;
  std::string buffer_;
};

// The text of an errno for the user, from the one German table (platform/errno_text.h):
// "das ist ein Ordner (Is a directory)".
std::string fileErrorText(int code);

// One line after another of a file, read in blocks; a line is at most `longest` bytes.
class LineFile {
 public:
  enum class Next { Line, End, TooLong, Failed };

  LineFile() = default;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  ~LineFile();

  // Opens `path` for reading; returns 0 or the errno.
  int open(const std::string& path);
  // Reads the open file `fd` from its start, and closes it at the end; returns 0 or the errno.
  int adopt(int fd);
  // Reads the lines of `text` instead, which outlives the reader.
  void openText(std::string_view text) { text_ = text, fromText_ = true; }
  // The file opened is one that reads the same again (a regular file, not a pipe).
  bool readsAgain() const;
  // The next line without its "\n" (valid until the next call), End after the last, TooLong for a
  // line of more than `longest` bytes, Failed with error() for a failed read.
  Next next(std::string_view& line, std::size_t longest);
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  bool atEnd_ = false;
  std::string buffer_;
  std::size_t begin_ = 0;  // where the unread bytes in buffer_ start
  std::string_view text_;
  bool fromText_ = false;
};

}  // namespace app
