// A system library the program opens only when a feature first needs it (libpng for the
// snapshot images, zlib for the kitty terminal's images), so that a run which never uses the
// feature never maps it: every library mapped at start is paid for by every start.
#pragma once

#include <string>

// The text of a number macro: a library's file name from its header's version numbers.
#define ORVENKA_NUMBER_TEXT(n) ORVENKA_NUMBER_TEXT_OF(n)
#define ORVENKA_NUMBER_TEXT_OF(n) #n

namespace hosts {

class SystemLibrary {
 public:
  // SONAME is the library's file name as the dynamic loader looks it up (libz.so.1).
  explicit constexpr SystemLibrary(const char* soname) : soname_(soname) {}
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  // Opens it once; false with `error`, one line naming the library, when it does not load (a
  // second call gives the same answer without trying again).
  bool open(std::string& error);

  // The function SYMBOL of the opened library as F*, nullptr with `error` when it lacks it.
  template <class F>
  F* function(const char* symbol, std::string& error) {
    return reinterpret_cast<F*>(address(symbol, error));
  }

 private:
  void* address(const char* symbol, std::string& error);

  const char* soname_;
  void* handle_ = nullptr;
  bool tried_ = false;
  std::string failure_;
};

}  // namespace hosts
