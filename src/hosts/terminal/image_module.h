// The terminal's image presenters (sixel, kitty: libchafa) as the program loads them from their
// module (orvenka-chafa.so): the module's one entry.
#pragma once

#include "hosts/terminal/surface_presenter.h"

namespace hosts {

struct ImagePresenters {
  // libchafa's TERM database on this process's environment.
  void (*inTermDatabase)(bool& kitty, bool& sixel);
  // A presenter for `choice`, owned by the caller.
  SurfacePresenter* (*make)(SurfaceChoice choice);
};

}  // namespace hosts

// The module's entry: its presenters, for the life of the process.
extern "C" [[gnu::visibility("default")]] const hosts::ImagePresenters* orvenka_image_presenters();
inline constexpr const char* kImageModule = "orvenka-chafa.so";
inline constexpr const char* kImageEntry = "orvenka_image_presenters";
