// --render FILE.csv OUT.png: a recording's diagram as a picture, without a display.
#pragma once

#include <string>

namespace app {

// Replays the last run of the recording `recordingPath` headless: in display mode "D", with
// the recording's settings (its .opt beside it, or `optionsPath` when not empty), on a virtual
// clock that stands at each recorded sample's time, and writes the diagram as it stands after
// the last recorded sample to `picturePath` (the snapshot's PNG). Returns the exit status: 0,
// 2 for a recording or options file that does not read (one line on standard error), or the
// runtime error of a file that cannot be written.
int renderRecording(const std::string& recordingPath, const std::string& picturePath,
                    const std::string& optionsPath);

}  // namespace app
