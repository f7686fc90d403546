// Test support: curses writing into a file, and its output split into text and sequences.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "hosts/terminal/curses_screen.h"

namespace terminal_testing {

// A curses session that writes into a file, so a test sees every byte sent to the terminal.
class RecordedTerminal {
 public:
  // `directColour`: the cells in 24-bit colour, as for a terminal that says it has it.
  explicit RecordedTerminal(const char* term, bool directColour = false) {
    hosts::useUtf8Locale();
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    screen_ = std::make_unique<hosts::CursesScreen>(out_, in_, term, directColour);
    screen_->resize(25, 80);
    taken_ = size();
  }
  ~RecordedTerminal() {
    screen_.reset();
    std::fclose(out_);
    std::fclose(in_);
  }
  hosts::CursesScreen& screen() { return *screen_; }

  // The bytes written since the last call.
  std::string take() {
    std::fflush(out_);
    const long end = size();
    std::string bytes(static_cast<std::size_t>(end - taken_), '\0');
    const ssize_t n = pread(fileno(out_), bytes.data(), bytes.size(), taken_);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    taken_ = end;
    return bytes;
  }

 private:
  long size() {
    struct stat st {};
    fstat(fileno(out_), &st);
    return static_cast<long>(st.st_size);
  }
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  std::unique_ptr<hosts::CursesScreen> screen_;
  long taken_ = 0;
};

// Terminal output split into what shows (text) and the rest: escape sequences and the cursor
// motions curses uses (CR, LF, BS, Tab). Any other control byte is recorded as stray.
struct SplitOutput {
  std::string text;
  std::string stray;
  int sequences = 0;
};

inline SplitOutput split(const std::string& bytes) {
  SplitOutput out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B && i + 1 < bytes.size()) {
      ++out.sequences;
      const char kind = bytes[i + 1];
      i += 2;
      if (kind == '[') {
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E))
          ++i;
        ++i;
      } else if (kind == ']') {
        while (i < bytes.size() && bytes[i] != '\a' && bytes[i] != 0x1B)
          ++i;
        i += (i < bytes.size() && bytes[i] == 0x1B) ? 2 : 1;
      } else if (kind == '(' || kind == ')') {
        ++i;
      }
    } else if (c < 0x20 || c == 0x7F) {
      if (c != '\r' && c != '\n' && c != '\b' && c != '\t') out.stray += static_cast<char>(c);
      ++i;
    } else {
      out.text += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

}  // namespace terminal_testing
