// The viewer on a display: the recording loaded before any screen, then keys and new lines
// until the end.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/view/view_state.h"
#include "platform/host.h"

namespace app::view {

// Loads the recording `path` and its look (the .opt beside it, or `optionsPath`) into `d`;
// false after the message on standard error (exit status 2). Warnings for skipped lines go
// to standard error too.
bool openRecording(const std::string& path, const std::string& optionsPath, ViewData& d);
// The same for the recordings `names` stand for (files, or patterns the program expands) as one
// timeline: the look is the first file's.
bool openRecordings(const std::vector<std::string>& names, const std::string& optionsPath,
                    ViewData& d);
// The same, the index's progress told to `progress` too (on the loading's thread), and ended
// soon after `stop` is set (false then, without a message).
bool openRecordings(const std::vector<std::string>& names, const std::string& optionsPath,
                    ViewData& d, const std::function<void(const std::string&, double)>& progress,
                    const std::atomic<bool>* stop);

// Shows `d` on `host` (640 x 480 on the machine's surface) and takes its keys until q or Esc
// or the end of the host (the end of a script); lines appended to the recording meanwhile
// are taken as they come. Returns the exit status.
int runView(platform::Host& host, ViewData& d);

}  // namespace app::view
