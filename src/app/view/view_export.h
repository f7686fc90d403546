// The view as a PNG: the export key's picture beside the recording, and --view FILE --png OUT.
#pragma once

#include <string>
#include <vector>

#include "app/view/canvas.h"
#include "app/view/view_state.h"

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
  std::vector<std::string> more;  // the recordings after it, as one timeline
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

// Writes the samples of `range` as a recording at `path`: the header, then each sample's line
// as the recorder writes it (Dg and Nr as recorded), and the settings of the view's look
// (their file's bytes) beside it as its .opt. Neither file may exist (nor be a link): nothing
// is replaced. Returns 0, or the errno of what failed with `failed` naming that file; a file
// made before the failure is removed again.
int writeRange(const ViewData& d, const SampleRange& range, const std::string& path,
               std::string& failed);

// The export key's range beside the recording, as NAME.bereich-N.csv (the next free N) and its
// .opt: the empty text and `name`, or the message (UTF-8) of what failed.
std::string exportRangeBeside(const ViewData& d, const SampleRange& range, std::string& name);

// What --view FILE --csv OUT [--from TIME] [--to TIME] asks for.
struct CsvRequest {
  std::string recording;
  std::vector<std::string> more;  // the recordings after it, as one timeline
  std::string csv;
  std::string options;
  std::string from;
  std::string to;
};

// Writes the range's recording and returns the exit status: 0; 2 for a recording, options
// file or time that does not read, a range without a sample, or an output that exists; the
// runtime error code of a file that cannot be written.
int exportRange(const CsvRequest& request);

}  // namespace app::view
