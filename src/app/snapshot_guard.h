// The snapshots of a script kept off the files a run reads and writes.
#pragma once

#include <string>
#include <vector>

#include "hosts/headless/script.h"

namespace app {

// Whether a snapshot of `script` (NAME.txt, NAME.attr and NAME.png in `folder`) would take the
// place of one of `files` (the script, the options file, the recording replayed or written and
// the files beside them), as it stands or once it is created. Returns false with `error` naming
// the script's line, the snapshot file and the file it would overwrite.
bool snapshotsSpare(const hosts::Script& script, const std::string& folder,
                    const std::vector<std::string>& files, std::string& error);

}  // namespace app
