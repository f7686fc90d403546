// The terminal's answers to the graphics query, read with a short timeout and decoded.
#include "hosts/terminal/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "hosts/common/real_clock.h"
#include "platform/write_all.h"

namespace hosts {

namespace {

// Asks the terminal what graphics it can draw and separates its answers from whatever else was
// typed meanwhile. queryTerminal writes the query, then reads until the DA1 answer or the
// deadline. After each read it hands all the input so far to decodeTerminalReply, so an answer
// split over two reads is recognised once its end is there. Bytes that belong to no answer come
// back in `rest`, which the host takes as typed input.
constexpr char kEsc = '\033';

// Whether the DA1 parameters "62;4;22" list attribute 4 after the first (the terminal's class:
// a leading 4 would be a VT132).
bool listsSixel(std::string_view parameters) {
  bool first = true;
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view p = parameters.substr(0, semicolon);
    // Compared as text, so 14 or 42 does not count as attribute 4.
    if (!first && p == "4") return true;
    first = false;
    if (semicolon == std::string_view::npos) break;
    parameters.remove_prefix(semicolon + 1);
  }
  return false;
}

// Reads "a;b;c" of digits into `values`; false on anything else or more than N.
template <int N>
bool readNumbers(std::string_view text, int (&values)[N], int& count) {
  count = 0;
  long value = -1;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 100000) return false;
    } else if (c == ';' && value >= 0 && count < N - 1) {
      values[count++] = static_cast<int>(value);
      value = -1;
    } else {
      return false;
    }
  }
  if (value < 0) return false;
  values[count++] = static_cast<int>(value);
  return true;
}

}  // namespace

TerminalReply decodeTerminalReply(std::string_view input, std::string& rest) {
  TerminalReply reply;
  rest.clear();
  int cellWidth = 0;
  int cellHeight = 0;
  int areaWidth = 0;
  int areaHeight = 0;
  int areaRows = 0;
  int areaColumns = 0;
  std::size_t i = 0;
  while (i < input.size()) {
    if (input[i] == kEsc && i + 2 < input.size() && input[i + 1] == '_' && input[i + 2] == 'G') {
      // Kitty: ESC _ G i=31;OK ESC \ (or an error text in place of OK).
      const std::size_t end = input.find("\033\\", i + 3);
      if (end != std::string_view::npos) {
        const std::string_view body = input.substr(i + 3, end - (i + 3));
        const std::size_t semicolon = body.find(';');
        if (semicolon != std::string_view::npos && body.substr(semicolon + 1) == "OK")
          reply.kitty = true;
        i = end + 2;
        continue;
      }
    }
    if (input[i] == kEsc && i + 3 < input.size() && input[i + 1] == 'P' && input[i + 2] == '>' &&
        input[i + 3] == '|') {
      // XTVERSION: ESC P > | name and version ESC \.
      const std::size_t end = input.find("\033\\", i + 4);
      if (end != std::string_view::npos) {
        const std::string_view name = input.substr(i + 4, end - (i + 4));
        reply.kittyFrames = name.substr(0, 5) == "kitty";
        i = end + 2;
        continue;
      }
    }
    if (input[i] == kEsc && i + 2 < input.size() && input[i + 1] == '[' && input[i + 2] == '?') {
      // DA1: ESC [ ? digits and semicolons c. XTSMGRAPHICS: ESC [ ? 2 ; status ; w ; h S.
      std::size_t j = i + 3;
      while (j < input.size() && ((input[j] >= '0' && input[j] <= '9') || input[j] == ';'))
        ++j;
      if (j < input.size() && input[j] == 'c') {
        reply.answered = true;
        reply.sixel = listsSixel(input.substr(i + 3, j - (i + 3)));
        i = j + 1;
        continue;
      }
      int values[4] = {0, 0, 0, 0};
      int count = 0;
      if (j < input.size() && input[j] == 'S' &&
          readNumbers(input.substr(i + 3, j - (i + 3)), values, count)) {
        if (count == 4 && values[0] == 2 && values[1] == 0 && values[2] > 0 && values[3] > 0 &&
            values[2] <= kLargestImagePixels && values[3] <= kLargestImagePixels) {
          reply.sixelMaxWidth = values[2];
          reply.sixelMaxHeight = values[3];
        }
        i = j + 1;
        continue;
      }
    }
    if (input[i] == kEsc && i + 2 < input.size() && input[i + 1] == '[' && input[i + 2] >= '0' &&
        input[i + 2] <= '9') {
      // XTWINOPS: ESC [ 6 ; h ; w t (a cell), 4 ; h ; w t (the text area), 8 ; rows ; cols t.
      std::size_t j = i + 2;
      while (j < input.size() && ((input[j] >= '0' && input[j] <= '9') || input[j] == ';'))
        ++j;
      int values[3] = {0, 0, 0};
      int count = 0;
      if (j < input.size() && input[j] == 't' &&
          readNumbers(input.substr(i + 2, j - (i + 2)), values, count) && count == 3 &&
          (values[0] == 4 || values[0] == 6 || values[0] == 8)) {
        if (values[0] == 6) {
          cellHeight = values[1];
          cellWidth = values[2];
        } else if (values[0] == 4) {
          areaHeight = values[1];
          areaWidth = values[2];
        } else {
          areaRows = values[1];
          areaColumns = values[2];
        }
        i = j + 1;
        continue;
      }
    }
    rest += input[i];
    ++i;
  }
  if (cellWidth > 0 && cellHeight > 0) {
    reply.cellWidth = cellWidth;
    reply.cellHeight = cellHeight;
  } else if (areaWidth > 0 && areaHeight > 0 && areaRows > 0 && areaColumns > 0 &&
             areaWidth >= areaColumns && areaHeight >= areaRows) {
    reply.cellWidth = areaWidth / areaColumns;
    reply.cellHeight = areaHeight / areaRows;
  }
  return reply;
}

TerminalReply queryTerminal(int inFd, int outFd, int timeoutMs, std::string& rest) {
  std::string input;
  rest.clear();
  if (platform::writeAll(outFd, kGraphicsQuery.data(), kGraphicsQuery.size()) != 0) return {};
  const std::int64_t end = monotonicMs() + timeoutMs;
  TerminalReply reply;
  for (;;) {
    const std::int64_t left = end - monotonicMs();
    if (left <= 0) break;
    pollfd p{inFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) break;
    char buffer[256];
    const ssize_t n = ::read(inFd, buffer, sizeof buffer);
    if (n <= 0) break;
    input.append(buffer, static_cast<std::size_t>(n));
    reply = decodeTerminalReply(input, rest);
    if (reply.answered) break;
  }
  return reply;
}

}  // namespace hosts
