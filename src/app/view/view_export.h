// The view as a PNG: the export key's picture beside the recording, and --view FILE --png OUT.
#pragma once

#include <string>

#include "app/view/canvas.h"

namespace app::view {

// Writes `canvas` as an indexed PNG with the 16 VGA colours (as the snapshots are written).
// Returns 0 or the errno of the failed write.
int writeCanvasPng(const Canvas& canvas, const std::string& path);

// The next free name beside the recording for the export key: NAME.ansicht-N.png.
std::string nextExportName(const std::string& recordingPath);

// What --view FILE --png OUT [--from TIME] [--to TIME] [--size WxH] asks for.
struct PngRequest {
  std::string recording;
  std::string picture;
  std::string options;  // --options, else the .opt beside the recording
  std::string from;     // as given; empty: the start
  std::string to;       // as given; empty: the end
  int width = 640;
  int height = 480;
};

// Writes the picture and returns the exit status: 0; 2 for a recording, options file or time
// that does not read, or a picture that would overwrite an input (one line on standard error);
// the runtime error code of a picture that cannot be written.
int exportRecording(const PngRequest& request);

}  // namespace app::view
