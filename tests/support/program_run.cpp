// Running the real program headless from tests.
#include "support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testing_support {

// A file that cannot be opened gives an empty string, just as an empty file does, so callers can
// poll for output that is yet to be created.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A newline at the end adds no empty line: "a\nb\n" gives two lines. A carriage return stays part
// of its line.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

// Splits at every comma and knows no quoting. Empty fields are kept: "a,,b" gives three fields,
// "a," gives two and an empty line gives one.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // Without a further comma the count becomes huge, and substr cuts it to the rest of the line.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// The process id keeps test programs that run side by side apart; within one process the tag must
// differ. Whatever an earlier process with the same id left is cleared first.
TempFolder::TempFolder(std::string_view tag)
    : path_(fs::temp_directory_path() /
            ("orvenka-" + std::string(tag) + "-" + std::to_string(::getpid()))) {
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// The script's path is taken from the folder, as runCommand changes into it first. The arguments
// are not quoted, so the shell splits them.
ProgramResult runProgram(const fs::path& folder, const std::string& script,
                         const std::string& arguments, const std::string& shellPrefix) {
  return runCommand(folder, "--display headless --script '" + script + "' " + arguments,
                    shellPrefix);
}

Picture readIndexedPng(const fs::path& path) {
  Picture picture;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, so this block also cleans up after a
  // failure in any of the calls below, and a half-read picture is never returned.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return Picture{};
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // With 8 bits per palette index a row is exactly width bytes, which the buffer and the row
  // offsets below count on. At width 640, the pixel at x 3, y 2 is index 1283.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return Picture{};
  }
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.indices.resize(static_cast<std::size_t>(picture.width * picture.height));
  for (int y = 0; y < picture.height; ++y)
    png_read_row(png, picture.indices.data() + static_cast<std::size_t>(y * picture.width),
                 nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

ProgramResult runCommand(const fs::path& folder, const std::string& arguments,
                         const std::string& shellPrefix) {
  // The prefix stands right before the program's name and must bring its own space at the end.
  // Both logs land in the folder and are overwritten by each run.
  const std::string command = "cd '" + folder.string() + "' && " + shellPrefix + "'" +
                              ORVENKA_BINARY + "' " + arguments + " >stdout.log 2>stderr.log";
  // system() returns a wait status, not the exit code, so it has to be taken apart with the W
  // macros.
  const int raw = std::system(command.c_str());
  ProgramResult result;
  result.exited = WIFEXITED(raw);
  if (result.exited) result.status = WEXITSTATUS(raw);
  result.errors = readFile(folder / "stderr.log");
  return result;
}

}  // namespace testing_support
