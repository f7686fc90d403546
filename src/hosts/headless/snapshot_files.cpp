// Snapshot files of the screens: NAME.txt, NAME.attr and an indexed NAME.png.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string>

#include "hosts/common/system_library.h"
#include "hosts/headless/headless_host.h"
#include "platform/cp437.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "platform/monitor_image.h"

namespace hosts {

namespace {

// Closes the stream on early returns. Code that needs the result of fclose closes it itself and
// must then set `f` to nullptr, or it would be closed twice. A copy would close it twice as well.
struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Runtime errors name their file in CP437, as the system's own files do; the path is UTF-8.
[[noreturn]] void fileFailed(const std::string& path) {
  const int code = platform::dosErrorFromErrno(errno);
  runtimeError(code, platform::cp437Of(path));
}

void openFile(File& file, const std::string& path) {
  errno = 0;
  file.f = std::fopen(path.c_str(), "wb");
  if (!file.f) fileFailed(path);
}

// The writers do not check their single writes. The stream's error flag stays set after a failed
// one, and fclose writes out what is still buffered, so both are looked at here before the file
// counts as written.
void closeFile(File& file, const std::string& path) {
  errno = 0;
  // Has to come before fclose, after which the stream may not be touched.
  const bool bad = std::ferror(file.f) != 0;
  const int rc = std::fclose(file.f);
  file.f = nullptr;
  if (bad || rc != 0) {
    // A write that failed earlier had its errno cleared above. If fclose then succeeds no cause is
    // left, and a full disk is reported.
    if (errno == 0) errno = ENOSPC;
    fileFailed(path);
  }
}

void writeText(const platform::TextScreen& screen, const std::string& path) {
  File file;
  openFile(file, path);
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    char codes[platform::TextScreen::kColumns];
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column)
      codes[column - 1] = static_cast<char>(screen.cell(column, row).code);
    char line[sizeof codes * 3 + 1];  // every CP437 character is at most 3 bytes of UTF-8
    // The span leaves out the last byte of `line`, so the '\n' has room even when each character
    // takes 3 bytes.
    std::size_t n = platform::appendCp437AsUtf8(std::string_view(codes, sizeof codes),
                                                std::span(line, sizeof line - 1), 0);
    line[n++] = '\n';
    std::fwrite(line, 1, n, file.f);
  }
  closeFile(file, path);
}

void writeAttributes(const platform::TextScreen& screen, const std::string& path) {
  File file;
  openFile(file, path);
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      // The blank goes before each value but the first, so a row reads like "07 07 1F" with none
      // at its end.
      std::fprintf(file.f, column == 1 ? "%02X" : " %02X", screen.cell(column, row).attribute());
    }
    std::fputc('\n', file.f);
  }
  closeFile(file, path);
}

// libpng, opened at the first image: the functions the images are written with.
struct Png {
  decltype(&png_create_write_struct) create_write_struct = nullptr;
  decltype(&png_create_info_struct) create_info_struct = nullptr;
  decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
  decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
  decltype(&png_longjmp) longjmp = nullptr;
  decltype(&png_init_io) init_io = nullptr;
  decltype(&png_set_IHDR) set_IHDR = nullptr;
  decltype(&png_set_PLTE) set_PLTE = nullptr;
  decltype(&png_write_info) write_info = nullptr;
  decltype(&png_write_row) write_row = nullptr;
  decltype(&png_write_end) write_end = nullptr;
};

// The functions, nullptr when libpng does not load (the reason once on stderr); looked up once,
// by the first caller.
const Png* loadedPng() {
  static SystemLibrary library("libpng" ORVENKA_NUMBER_TEXT(
      PNG_LIBPNG_VER_DLLNUM) ".so." ORVENKA_NUMBER_TEXT(PNG_LIBPNG_VER_SONUM));
  static Png png;
  static const Png* const loaded = [] {
    std::string error;
    auto find = [&]<class F>(F*& call, const char* name) {
      if (error.empty()) call = library.function<F>(name, error);
    };
    if (library.open(error)) {
      find(png.create_write_struct, "png_create_write_struct");
      find(png.create_info_struct, "png_create_info_struct");
      find(png.destroy_write_struct, "png_destroy_write_struct");
      find(png.set_longjmp_fn, "png_set_longjmp_fn");
      find(png.longjmp, "png_longjmp");
      find(png.init_io, "png_init_io");
      find(png.set_IHDR, "png_set_IHDR");
      find(png.set_PLTE, "png_set_PLTE");
      find(png.write_info, "png_write_info");
      find(png.write_row, "png_write_row");
      find(png.write_end, "png_write_end");
    }
    if (!error.empty()) std::fprintf(stderr, "orvenka: %s\n", error.c_str());
    return error.empty() ? &png : nullptr;
  }();
  return loaded;
}

}  // namespace

namespace {

// libpng's failures end the picture through its jump, without a line of libpng's own; the
// picture's failure is told by its caller.
void pngFailed(png_structp png, png_const_charp) {
  loadedPng()->longjmp(png, 1);
}
void pngWarned(png_structp, png_const_charp) {}

// The file the picture is written to, as `place` asks: `written` is the name of a file this
// write made (the temporary file's when it replaces), empty when it writes one that was there.
int openPicture(const std::string& path, PngPlace place, std::string& written) {
  written.clear();
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  std::string name = path;
  if (place == PngPlace::New) {
    flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  } else if (place == PngPlace::Replace) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
      name = path + ".~tmp";
      flags |= O_NOFOLLOW;
    }
  }
  int fd = -1;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && (place == PngPlace::New || name != path)) written = name;
  return fd;
}

}  // namespace

int writePalettePng(const std::uint8_t* indices, int width, int height, const std::string& path,
                    PngPlace place) {
  // Without libpng no file is made.
  const Png* const lib = loadedPng();
  if (lib == nullptr) return ELIBACC;
  File file;
  std::string written;
  errno = 0;
  const int fd = openPicture(path, place, written);
  if (fd < 0) return errno != 0 ? errno : EIO;
  // Whatever fails from here removes the file this write made.
  const auto failed = [&](int code) {
    if (file.f) std::fclose(file.f);
    file.f = nullptr;
    if (!written.empty()) ::unlink(written.c_str());
    return code;
  };
  file.f = ::fdopen(fd, "wb");
  if (!file.f) {
    const int code = errno != 0 ? errno : ENOMEM;
    ::close(fd);
    return failed(code);
  }
  png_structp png = lib->create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
  png_infop info = png ? lib->create_info_struct(png) : nullptr;
  if (!png || !info) {
    lib->destroy_write_struct(&png, &info);
    return failed(ENOMEM);
  }
  // png_jmpbuf(), through the loaded function. Past it only what lives in memory is used (the
  // descriptor through file.f), as a longjmp may leave a register variable clobbered.
  if (setjmp(*lib->set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
    lib->destroy_write_struct(&png, &info);
    return failed(errno != 0 ? errno : EIO);
  }
  lib->init_io(png, file.f);
  lib->set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(platform::kVgaPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(platform::kVgaPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(platform::kVgaPalette[i]);
  }
  lib->set_PLTE(png, info, palette, 16);
  lib->write_info(png, info);
  for (int y = 0; y < height; ++y)
    lib->write_row(png, indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  lib->write_end(png, nullptr);
  lib->destroy_write_struct(&png, &info);
  errno = 0;
  bool bad = std::fflush(file.f) != 0 || std::ferror(file.f) != 0;
  // A picture that replaces another is on the disk before it takes the name.
  if (!bad && place == PngPlace::Replace && !written.empty())
    bad = ::fsync(::fileno(file.f)) != 0 && errno != EINVAL;
  if (bad) return failed(errno != 0 ? errno : ENOSPC);
  const int rc = std::fclose(file.f);
  file.f = nullptr;
  if (rc != 0) return failed(errno != 0 ? errno : ENOSPC);
  if (place == PngPlace::Replace && !written.empty() &&
      ::rename(written.c_str(), path.c_str()) != 0) {
    return failed(errno != 0 ? errno : EIO);
  }
  return 0;
}

void writeIndexedPng(const platform::MonitorImage& image, const std::string& path) {
  if (const int code = writePalettePng(image.indices.data(), image.width, image.height, path);
      code != 0) {
    // fileFailed takes the cause from errno, not as an argument.
    errno = code;
    fileFailed(path);
  }
}

void writeSnapshotFiles(const std::string& dir, const std::string& name) {
  const platform::Machine& m = platform::machine();
  // An empty folder means the current one; without the "." the path would start at the root.
  const std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
  // Both text files show the text screen even while the monitor shows the surface; only the PNG
  // follows the monitor. A failure ends the program, leaving the files already written.
  writeText(m.screen, base + ".txt");
  writeAttributes(m.screen, base + ".attr");
  writeMonitorPng(base + ".png");
}

void writeMonitorPng(const std::string& path) {
  // One image serves all calls, so two must not run at the same time.
  static platform::MonitorImage image;
  platform::renderMonitor(platform::machine(), image);
  writeIndexedPng(image, path);
}

}  // namespace hosts
