// Text file output: create or truncate, write lines ending in CR LF, close; failures end the
// program with the DOS error code.
#pragma once

#include <string_view>

#include "platform/bounded_text.h"

namespace platform {

// A file of the file system written through its descriptor: no buffer of the C library (which
// it would allocate), each line goes to the file in one write.
struct TextFile {
  int handle = -1;        // the open file's descriptor; -1 when closed
  BoundedText<255> name;  // CP437, as the system named the file
};

}  // namespace platform

namespace platform {

// A check of the program's own around the system's saves: returns why the file at `path` (UTF-8)
// must not be rewritten (" ist die laufende Aufzeichnung"), or nullptr. The save then ends the
// program with runtime error 5, the reason after the file's name.
using RewriteGuard = const char* (*)(const char* path);
void setRewriteGuard(RewriteGuard guard);  // nullptr: none

}  // namespace platform

// Each operation checks its result at once: a failure ends the program with a runtime error
// (3 path not found, 4 too many open files, 5 access denied, 101 disk full or short write),
// leaving the file as far as its writing got. Names are CP437 and taken relative to the
// current directory unless they name one.
void rewriteFile(platform::TextFile& file, std::string_view name);
void writeFileLine(platform::TextFile& file, std::string_view text);
void closeFile(platform::TextFile& file);
