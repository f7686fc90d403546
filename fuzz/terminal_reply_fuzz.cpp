// Fuzz target: what a terminal sends back after the graphics query (DA1, kitty's and the
// XTWINOPS size replies, with keys typed meanwhile). Whatever comes, the keys keep their order and
// a DA1 reply at the end is always heard, and no size it reports (with any window size the
// kernel may give) places an image larger than the bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "hosts/terminal/surface_presenter.h"
#include "hosts/terminal/terminal_query.h"

using fuzz_support::require;

namespace {

// Whether `part` is `whole` with some bytes taken out.
bool keepsOrder(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : part) {
    while (at < whole.size() && whole[at] != c)
      ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// Whether `input` holds something of the form of a reply that begins with `start`, then digits
// and semicolons, then `end`: XTWINOPS' size replies (ESC [ … t), XTSMGRAPHICS' (ESC [ ? … S).
bool hasSizeReply(std::string_view input, std::string_view start, char end) {
  for (std::size_t at = input.find(start); at != std::string_view::npos;
       at = input.find(start, at + 1)) {
    std::size_t j = at + start.size();
    while (j < input.size() && ((input[j] >= '0' && input[j] <= '9') || input[j] == ';'))
      ++j;
    if (j > at + start.size() && j < input.size() && input[j] == end) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string rest;
  const hosts::TerminalReply reply = hosts::decodeTerminalReply(input, rest);
  require(rest.size() <= input.size(), "never more typed bytes than came");
  require(keepsOrder(rest, input), "the typed bytes are the input's, in order");
  require(reply.answered || !reply.sixel, "sixel only from a DA1 reply");
  // Without DA1 only kitty's reply, XTVERSION's (ESC P > |), XTSMGRAPHICS' (ESC [ ? … S) and
  // the size replies (ESC [ 4|6|8 ; … t) are taken.
  if (!reply.answered && rest != input)
    require(input.find("\033_G") != std::string_view::npos ||
                input.find("\033P>|") != std::string_view::npos ||
                hasSizeReply(input, "\033[", 't') || hasSizeReply(input, "\033[?", 'S'),
            "without DA1 only kitty, version, graphics and size replies are taken");
  // A DA1 reply after anything a terminal sent is heard, and is the one that counts.
  std::string withDa1(input);
  withDa1 += "\033[?62;4;22c";
  std::string restAfter;
  const hosts::TerminalReply last = hosts::decodeTerminalReply(withDa1, restAfter);
  require(last.answered && last.sixel, "a DA1 reply at the end is heard");
  require(restAfter.size() <= input.size(), "the DA1 reply is no typed key");
  // The window in cells from the first bytes, as TIOCGWINSZ gives it (0 to 65535).
  const auto byte = [&](std::size_t k) { return k < size ? int{data[k]} : 0; };
  const int rows = byte(0) << 8 | byte(1);
  const int columns = byte(2) << 8 | byte(3);
  const hosts::CellPixels cell{reply.cellWidth, reply.cellHeight};
  const hosts::ImagePlacement place = hosts::placeImage(rows, columns, cell);
  require(place.scale >= 1 && place.scale <= hosts::kLargestImageScale, "a bounded scale");
  require(place.row >= 0 && place.column >= 0, "the image within the window");
  require(place.offsetX >= 0 && place.offsetX < hosts::kLargestCellPixels, "offsets in a cell");
  require(place.offsetY >= 0 && place.offsetY < hosts::kLargestCellPixels, "offsets in a cell");
  require(place.width >= 1 && place.width <= 640 && place.height >= 1 && place.height <= 480,
          "the picture at most the surface before scaling");
  return 0;
}
