// The entry of the loadable image presenters' module.
#include "hosts/terminal/image_module.h"

namespace {

hosts::SurfacePresenter* makePresenter(hosts::SurfaceChoice choice) {
  return hosts::makeSurfacePresenter(choice).release();
}

constexpr hosts::ImagePresenters kPresenters{hosts::imagesInTermDatabase, makePresenter};

}  // namespace

extern "C" const hosts::ImagePresenters* orvenka_image_presenters() {
  return &kPresenters;
}
