// A file of whole lines that only grows: a header when it is new, each line on the disk before
// the program goes on, a failed write ending the program like the system's own files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/record_file.h"
#include "platform/bounded_text.h"

namespace app {

class LineLog {
 public:
  explicit LineLog(std::unique_ptr<RecordFile> file = std::make_unique<PosixRecordFile>())
      : file_(std::move(file)) {}

  // Opens `path` (UTF-8) for appending, never truncating, and writes `header` when the file
  // is new or empty (a line cut off by a crash gets its end). Returns false with `error`
  // saying why `what` ("Aufzeichnung") cannot go into the file.
  bool open(const std::string& path, std::string_view header, std::string_view what,
            std::string& error);
  // Appends `bytes` in one piece, or ends the program with the runtime error of the file (its
  // DOS code, 101 for a full disk); every line before them stays whole.
  void append(std::string_view bytes);
  // Closes the file. Returns false with `error` when the device reports a failure.
  bool close(std::string& error);

  bool isOpen() const { return open_; }

 private:
  std::unique_ptr<RecordFile> file_;
  bool open_ = false;
  std::string what_;
  platform::BoundedText<255> subject_;  // the file's name in CP437, for runtime errors
};

}  // namespace app
