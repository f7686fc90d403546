// The entry of the loadable window module.
#include "hosts/window/window_module.h"

#include "hosts/window/window_host.h"

extern "C" hosts::LoadedWindow* orvenka_make_window() {
  return new hosts::WindowHost();
}
