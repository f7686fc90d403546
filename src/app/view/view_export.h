// The view as a PNG: the export key's picture beside the recording, and --view FILE --png OUT.
#pragma once

#include <string>
#include <vector>

#include "app/view/canvas.h"

namespace app::view {

// Writes `canvas` as an indexed PNG with the 16 VGA colours (as the snapshots are written),
// replacing a file at `path` whole or not at all. Returns 0 or the errno of the failed write.
int writeCanvasPng(const Canvas& canvas, const std::string& path);

// The export key's picture: made new beside the recording at the first free name
// NAME.ansicht-N.png (never through a link, never over anything there, never over one of
// `inputs`), named in `name`. Returns 0 or the errno of the failed write.
int exportCanvasPng(const Canvas& canvas, const std::string& recordingPath,
                    const std::vector<std::string>& inputs, std::string& name);

// Whether `a` and `b` name one file: the same file where both exist, else the same path once
// made absolute and normal (a file still to be made).
bool sameFile(const std::string& a, const std::string& b);

// The files the view reads of `recordingPath`, which no picture may take the place of: the
// recording, its settings (or `options`) and its alarm list.
std::vector<std::string> viewInputs(const std::string& recordingPath, const std::string& options);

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
