// A module planted where the program might look for one: every entry the program knows returns
// nothing, and loading it at all leaves the file "planted-module-ran" in the working folder.
#include <fcntl.h>
#include <unistd.h>

extern "C" {

[[gnu::constructor]] static void markLoaded() {
  const int fd = ::open("planted-module-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

[[gnu::visibility("default")]] void* orvenka_make_publisher(void*) {
  return nullptr;
}

[[gnu::visibility("default")]] void* orvenka_make_window() {
  return nullptr;
}

[[gnu::visibility("default")]] void* orvenka_make_webhook(const void*) {
  return nullptr;
}

}  // extern "C"
