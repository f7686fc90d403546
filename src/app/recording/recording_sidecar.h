// The files beside a recording: its settings (run.csv -> run.opt) in the options file's form.
#pragma once

#include <string>
#include <string_view>

#include "platform/bounded_text.h"

namespace app {

// The name of a file beside the recording `recordPath`: its name with ".csv" replaced by
// `suffix` (".opt", ".alarms.csv"), or `suffix` appended when it does not end in ".csv".
std::string besideRecording(std::string_view recordPath, std::string_view suffix);

// Keeps the settings of a recording beside it: the options file's bytes, exactly as Alt-O's
// save writes them, under the recording's name with ".opt". It is written once the system has
// its start settings and again each time the options form closes, so the file always holds
// the settings the recorded samples were taken with. Each write replaces the file whole (a
// crash leaves the old settings or the new). A failed write ends the program with the file's
// runtime error, like the system's own files.
class SettingsSidecar {
 public:
  SettingsSidecar() = default;
  SettingsSidecar(const SettingsSidecar&) = delete;
  SettingsSidecar& operator=(const SettingsSidecar&) = delete;
  ~SettingsSidecar();  // stops observing

  // Takes the name beside `recordPath` and starts observing. Returns false with `error` when
  // the name cannot be written by the system's file output (longer than 255 characters, or
  // characters that code page 437 lacks: failure() 2), or the file cannot be written there (a
  // folder in the way: error() is its runtime error line, failure() its code; a folder that
  // does not exist is left to the recording's own message). Creates nothing.
  bool start(const std::string& recordPath, std::string& error);
  // The exit status of the last failed start.
  int failure() const { return failure_; }
  // Writes the settings now.
  void write();

 private:
  platform::BoundedText<255> name_;  // CP437
  bool started_ = false;
  int failure_ = 2;
};

}  // namespace app
