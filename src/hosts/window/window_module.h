// The window host as the program loads it from its module (orvenka-window.so): the calls it
// makes before and after the machine is set up, and the module's one entry.
#pragma once

#include <string>

#include "platform/host.h"

namespace hosts {

class LoadedWindow {
 public:
  virtual ~LoadedWindow() = default;
  // Reaches the display, showing nothing yet; false with `error`, one line, without one.
  virtual bool connect(std::string& error) = 0;
  // Opens the window; false with `error`, one line, when there is no window.
  virtual bool start(std::string& error) = 0;
  // The host the system runs on.
  virtual platform::Host& host() = 0;
};

}  // namespace hosts

// The module's entry: a new window host, not connected yet, owned by the caller.
extern "C" [[gnu::visibility("default")]] hosts::LoadedWindow* orvenka_make_window();
inline constexpr const char* kWindowModule = "orvenka-window.so";
inline constexpr const char* kWindowEntry = "orvenka_make_window";
