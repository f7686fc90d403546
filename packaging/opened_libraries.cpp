// The libraries the program opens only when it first needs them (libpng for images, zlib for
// kitty pictures), linked as the program would link them: the package's dependencies on them
// are read from this file (dpkg-shlibdeps), which is built and never installed or run.
#include <png.h>
#include <zlib.h>

int main(int argc, char**) {
  // The functions the program looks up, referenced so that the versions they need count.
  void* const used[] = {
      reinterpret_cast<void*>(&png_create_write_struct),
      reinterpret_cast<void*>(&png_create_info_struct),
      reinterpret_cast<void*>(&png_destroy_write_struct),
      reinterpret_cast<void*>(&png_set_longjmp_fn),
      reinterpret_cast<void*>(&png_init_io),
      reinterpret_cast<void*>(&png_set_IHDR),
      reinterpret_cast<void*>(&png_set_PLTE),
      reinterpret_cast<void*>(&png_write_info),
      reinterpret_cast<void*>(&png_write_row),
      reinterpret_cast<void*>(&png_write_end),
      reinterpret_cast<void*>(&compressBound),
      reinterpret_cast<void*>(&compress2),
  };
  return used[argc % (sizeof used / sizeof used[0])] == nullptr;
}
