// The program's sixel and kitty presenters: those of the module orvenka-chafa.so, loaded when
// the diagram first opens (at start for an explicit --graphics kitty or sixel, in main.cpp).
// Without the module the terminal has cells only, as in a build without libchafa. (The tests
// link the presenters themselves.)
#include <string>

#include "app/host_modules.h"
#include "hosts/terminal/image_module.h"

namespace hosts {

namespace {

const ImagePresenters* loadedPresenters() {
  using Entry = const ImagePresenters* (*)();
  static const ImagePresenters* const presenters = [] {
    std::string error;
    const auto entry =
        reinterpret_cast<Entry>(app::loadHostEntry(kImageModule, kImageEntry, error));
    return entry != nullptr ? entry() : nullptr;
  }();
  return presenters;
}

}  // namespace

void imagesInTermDatabase(bool& kitty, bool& sixel) {
  kitty = sixel = false;
  if (const ImagePresenters* presenters = loadedPresenters())
    presenters->inTermDatabase(kitty, sixel);
}

std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceChoice choice) {
  const ImagePresenters* presenters =
      choice.kind == SurfaceKind::Cells ? nullptr : loadedPresenters();
  if (presenters == nullptr) return makeCellPresenter(choice.symbols);
  return std::unique_ptr<SurfacePresenter>(presenters->make(choice));
}

}  // namespace hosts
