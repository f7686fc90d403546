// Finding the 8 x 8 font's glyphs on the graphics surface, from bit rows of its lit pixels.
#include "hosts/terminal/surface_texts.h"

#include <unordered_map>

#include "platform/font8x8.h"

namespace hosts {

namespace {

using platform::PixelSurface;

// Column 7 of every row: the font leaves it blank to space the characters of a text.
constexpr std::uint64_t kSpacingColumn = 0x8080808080808080ull;

// Letters, digits, the German letters and what numbers and labels need between them; lines,
// boxes and dots alone could as well be line art.
bool isTextCode(int code) {
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))
    return true;
  switch (code) {
    case 0x81:  // ü
    case 0x84:  // ä
    case 0x8E:  // Ä
    case 0x94:  // ö
    case 0x99:  // Ö
    case 0x9A:  // Ü
    case 0xE1:  // ß
    case ':':
    case '.':
    case ',':
    case '(':
    case ')':
    case '/':
    case '%':
    case '+':
    case '-':
    case '=':
      return true;
    default:
      return false;
  }
}

// The glyphs by their bits as blockBits gives them.
const std::unordered_map<std::uint64_t, std::uint8_t>& glyphsByBits() {
  static const std::unordered_map<std::uint64_t, std::uint8_t> table = [] {
    std::unordered_map<std::uint64_t, std::uint8_t> t;
    for (int code = 0; code < 256; ++code) {
      if (!isTextCode(code)) continue;
      std::uint64_t bits = 0;
      for (int row = 0; row < platform::kGlyphHeight; ++row) {
        const std::uint8_t font =
            platform::kFont8x8[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)];
        std::uint64_t reversed = 0;  // the font's bit 7 is the leftmost pixel
        for (int i = 0; i < 8; ++i) {
          if (font & (0x80 >> i)) reversed |= 1u << i;
        }
        bits |= reversed << (8 * row);
      }
      if (bits != 0 && (bits & kSpacingColumn) == 0)
        t.emplace(bits, static_cast<std::uint8_t>(code));
    }
    return t;
  }();
  return table;
}

}  // namespace

void SurfaceTexts::takeRowBits(const std::uint8_t* pixels, int y, int x0, int x1) {
  const std::size_t offset = static_cast<std::size_t>(y) * PixelSurface::kWidth;
  std::uint8_t* bytes = rowBytes_.data() + offset;
  const std::uint8_t* row = pixels + offset;
  // From the right: each byte is the one to its right moved on by a pixel, and its own pixel.
  unsigned next = x1 + 1 < PixelSurface::kWidth ? bytes[x1 + 1] : 0u;
  for (int x = x1; x >= (x0 - 7 > 0 ? x0 - 7 : 0); --x) {
    next = ((next << 1) | (row[x] != 0 ? 1u : 0u)) & 0xFFu;
    bytes[x] = static_cast<std::uint8_t>(next);
  }
}

std::uint64_t SurfaceTexts::blockBits(int x, int y) const {
  const std::uint8_t* bytes =
      rowBytes_.data() + static_cast<std::size_t>(y) * PixelSurface::kWidth + x;
  std::uint64_t block = 0;
  for (int r = 0; r < 8; ++r)
    block |= static_cast<std::uint64_t>(bytes[r * PixelSurface::kWidth]) << (8 * r);
  return block;
}

// The block at (x, y) as lit pixels on `background`, when its spacing column is all background
// (0: it is not).
std::uint64_t blockOn(const std::uint8_t* pixels, int x, int y, std::uint8_t background) {
  std::uint64_t block = 0;
  for (int r = 0; r < 8; ++r) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y + r) * PixelSurface::kWidth + x;
    if (row[7] != background) return 0;
    for (int i = 0; i < 7; ++i) {
      if (row[i] != background) block |= std::uint64_t{1} << (8 * r + i);
    }
  }
  return block;
}

void SurfaceTexts::look(const std::uint8_t* pixels, int x, int y, std::vector<int>* changed) {
  const int key = y * PixelSurface::kWidth + x;
  SurfaceGlyph found;
  bool isGlyph = false;
  std::uint64_t block = blockBits(x, y);
  std::uint8_t background = 0;
  if (block != 0 && (block & kSpacingColumn) != 0) {
    // Not on black: on the colour of its spacing column, where that is one colour.
    background = pixels[static_cast<std::size_t>(y) * PixelSurface::kWidth + x + 7];
    block = background != 0 ? blockOn(pixels, x, y, background) : 0;
  }
  if (block != 0 && (block & kSpacingColumn) == 0) {
    const auto& table = glyphsByBits();
    const auto it = table.find(block);
    if (it != table.end()) {
      // One colour for all its pixels, or it is something drawn over something else.
      int colour = -1;
      isGlyph = true;
      for (int r = 0; r < 8 && isGlyph; ++r) {
        for (int i = 0; i < 8; ++i) {
          if (!((block >> (8 * r + i)) & 1u)) continue;
          const int c = pixels[static_cast<std::size_t>(y + r) * PixelSurface::kWidth +
                               static_cast<std::size_t>(x + i)];
          if (colour < 0) colour = c;
          if (c != colour) {
            isGlyph = false;
            break;
          }
        }
      }
      found = SurfaceGlyph{x, y, it->second, static_cast<std::uint8_t>(colour), background};
    }
  }
  const auto existing = glyphs_.find(key);
  if (isGlyph) {
    if (existing != glyphs_.end() && existing->second.code == found.code &&
        existing->second.colour == found.colour && existing->second.background == found.background)
      return;
    glyphs_[key] = found;
  } else {
    if (existing == glyphs_.end()) return;
    glyphs_.erase(existing);
  }
  if (changed) changed->push_back(key);
}

void SurfaceTexts::scanAll(const std::uint8_t* pixels) {
  rowBytes_.assign(static_cast<std::size_t>(PixelSurface::kHeight) * PixelSurface::kWidth, 0);
  glyphs_.clear();
  for (int y = 0; y < PixelSurface::kHeight; ++y)
    takeRowBits(pixels, y, 0, PixelSurface::kWidth - 1);
  for (int y = 0; y + 8 <= PixelSurface::kHeight; ++y) {
    for (int x = 0; x + 8 <= PixelSurface::kWidth; ++x)
      look(pixels, x, y, nullptr);
  }
}

void SurfaceTexts::rowsChanged(const std::uint8_t* pixels, const std::vector<RowChange>& rows,
                               std::vector<int>& changedGlyphs) {
  if (rows.empty()) return;
  for (const RowChange& r : rows)
    takeRowBits(pixels, r.y, r.x0, r.x1);
  // Each block position from the top changed row less 7 to the bottom one, over the columns
  // that the changed rows it holds span.
  const int top = rows.front().y - 7 > 0 ? rows.front().y - 7 : 0;
  const int bottom =
      rows.back().y < PixelSurface::kHeight - 8 ? rows.back().y : PixelSurface::kHeight - 8;
  std::size_t first = 0;
  for (int gy = top; gy <= bottom; ++gy) {
    while (first < rows.size() && rows[first].y < gy)
      ++first;
    int x0 = PixelSurface::kWidth;
    int x1 = -1;
    for (std::size_t k = first; k < rows.size() && rows[k].y <= gy + 7; ++k) {
      if (rows[k].x0 < x0) x0 = rows[k].x0;
      if (rows[k].x1 > x1) x1 = rows[k].x1;
    }
    if (x1 < 0) continue;
    const int left = x0 - 7 > 0 ? x0 - 7 : 0;
    const int right = x1 < PixelSurface::kWidth - 8 ? x1 : PixelSurface::kWidth - 8;
    for (int gx = left; gx <= right; ++gx)
      look(pixels, gx, gy, &changedGlyphs);
  }
}

}  // namespace hosts
