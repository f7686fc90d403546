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
  // A file being replaced: its lines go to a temporary file beside it (this path, UTF-8),
  // which takes the file's place when it is closed. Empty when written in place.
  char temporary[255 * 3 + 16] = {};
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
// As rewriteFile, but the file is replaced whole or not at all: the lines go to a temporary
// file beside it ("NAME.~tmp"), which closeFile syncs and renames over it, and then syncs the
// folder, so a crash or a full disk at any moment leaves the old file or the new one, never a
// cut one. Every failure gives the code rewriteFile gives for it (a folder in the way: 5, a
// folder that does not exist: 3, a full disk: 101), and a failure removes the temporary file.
// Where no file can be placed beside it (a folder that can be written only through the file,
// a name too long for the suffix) and for what is no regular file (a device, a pipe, a link),
// the file is written in place as rewriteFile does.
void replaceFile(platform::TextFile& file, std::string_view name);
// Whether replaceFile(name) would get past its start (the file can be opened for writing and,
// where it is replaced, the temporary file made): 0 or the code replaceFile would end with.
// Leaves nothing behind.
int replaceableFile(std::string_view name);
// Removes "NAME.~tmp", the temporary file of a replace that a kill or a crash cut short, where
// it is a plain file; nothing else is touched.
void removeLeftoverTemporary(std::string_view name);
void writeFileLine(platform::TextFile& file, std::string_view text);
void closeFile(platform::TextFile& file);
