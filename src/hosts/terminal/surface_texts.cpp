// Finding the 8 x 8 font's glyphs on the graphics surface, from bit rows of its lit pixels.
#include "hosts/terminal/surface_texts.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/font8x8.h"

namespace hosts {

namespace {

using platform::PixelSurface;

// Column 7 of every row: the font leaves it blank to space the characters of a text.
constexpr std::uint64_t kSpacingColumn = 0x8080808080808080ull;

// Letters, digits, the German letters and what numbers, labels and the viewer's keys need
// between them; lines, boxes and dots alone could as well be line art.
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
    // The viewer's keys and the forms of its times: ← → ↑ ↓, ?, *, brackets.
    case 0x18:
    case 0x19:
    case 0x1A:
    case 0x1B:
    case '?':
    case '*':
    case '[':
    case ']':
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

// A glyph's bits as blockBits gives them.
std::uint64_t bitsOfGlyph(int code) {
  std::uint64_t bits = 0;
  for (int row = 0; row < platform::kGlyphHeight; ++row) {
    const std::uint8_t font =
        platform::kFont8x8[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)];
    for (int i = 0; i < 8; ++i) {
      if (font & (0x80 >> i)) bits |= std::uint64_t{1} << (8 * row + i);
    }
  }
  return bits;
}

bool isLetterOrDigitCode(int code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z');
}

// Two glyphs drawn less than a glyph apart (the legend's "K" and its number, 5 pixels on) are
// found as a pair: the shifts tried, and the letters and digits by the columns that the other
// glyph of a pair `d` apart cannot reach: the left one's first `d`, the right one's from 7 - d.
constexpr int kFirstShift = 3;
constexpr int kLastShift = 7;
// Sorted by the columns' bits, searched by halving.
using GlyphsByColumns = std::vector<std::pair<std::uint64_t, std::uint8_t>>;
struct PairTables {
  std::array<GlyphsByColumns, kLastShift + 1> byLeft;
  std::array<GlyphsByColumns, kLastShift + 1> byRight;
};
constexpr std::uint64_t leftColumns(int d) {
  return 0x0101010101010101ull * ((1u << d) - 1);
}
constexpr std::uint64_t rightColumns(int d) {
  return 0x0101010101010101ull * (0xFFu & ~((1u << (7 - d)) - 1));
}
const PairTables& pairTables() {
  static const PairTables tables = [] {
    PairTables t;
    for (int code = 0; code < 256; ++code) {
      if (!isLetterOrDigitCode(code)) continue;
      const std::uint64_t bits = bitsOfGlyph(code);
      if ((bits & kSpacingColumn) != 0) continue;
      for (int d = kFirstShift; d <= kLastShift; ++d) {
        const auto c = static_cast<std::uint8_t>(code);
        t.byLeft[static_cast<std::size_t>(d)].emplace_back(bits & leftColumns(d), c);
        t.byRight[static_cast<std::size_t>(d)].emplace_back(bits & rightColumns(d), c);
      }
    }
    for (auto& list : t.byLeft)
      std::sort(list.begin(), list.end());
    for (auto& list : t.byRight)
      std::sort(list.begin(), list.end());
    return t;
  }();
  return tables;
}

// Whether the glyph `bits` lies at (x, y) in one colour; that colour.
bool oneColour(const std::uint8_t* pixels, int x, int y, std::uint64_t bits, int& colour) {
  colour = -1;
  for (int r = 0; r < 8; ++r) {
    for (int i = 0; i < 8; ++i) {
      if (!((bits >> (8 * r + i)) & 1u)) continue;
      const int c = pixels[static_cast<std::size_t>(y + r) * PixelSurface::kWidth +
                           static_cast<std::size_t>(x + i)];
      if (colour < 0) colour = c;
      if (c != colour) return false;
    }
  }
  return colour > 0;
}

}  // namespace

bool SurfaceTexts::pairAt(const std::uint8_t* pixels, int x, int y, int d, std::uint8_t& left,
                          std::uint8_t& right) const {
  if (x < 0 || x + d + 8 > PixelSurface::kWidth) return false;
  // Most places hold no letter's left columns: that is known before the region is read.
  const PairTables& tables = pairTables();
  const auto range = [](const GlyphsByColumns& list, std::uint64_t key) {
    const auto byKey = [](const std::pair<std::uint64_t, std::uint8_t>& e, std::uint64_t k) {
      return e.first < k;
    };
    const auto first = std::lower_bound(list.begin(), list.end(), key, byKey);
    auto last = first;
    while (last != list.end() && last->first == key)
      ++last;
    return std::pair{first, last};
  };
  const std::uint64_t leftOnly = blockBits(x, y) & leftColumns(d);
  if (leftOnly == 0) return false;
  const auto lefts = range(tables.byLeft[static_cast<std::size_t>(d)], leftOnly);
  if (lefts.first == lefts.second) return false;
  std::uint32_t region[8];
  const std::uint32_t width = (1u << (d + 8)) - 1;
  std::uint64_t leftKey = 0;
  std::uint64_t rightKey = 0;
  for (int r = 0; r < 8; ++r) {
    const std::uint8_t* bytes =
        rowBytes_.data() + static_cast<std::size_t>(y + r) * PixelSurface::kWidth;
    const std::uint32_t wide = bytes[x] | (x + 8 < PixelSurface::kWidth ? bytes[x + 8] << 8 : 0u);
    region[r] = wide & width;
    // The right glyph's spacing column is blank.
    if ((region[r] >> (d + 7)) & 1u) return false;
    leftKey |= static_cast<std::uint64_t>(region[r] & ((1u << d) - 1)) << (8 * r);
    rightKey |= static_cast<std::uint64_t>((region[r] >> d) & 0xFF) << (8 * r);
  }
  if (leftKey != leftOnly) return false;
  rightKey &= rightColumns(d);
  const auto rights = range(tables.byRight[static_cast<std::size_t>(d)], rightKey);
  for (auto a = lefts.first; a != lefts.second; ++a) {
    const std::uint64_t aBits = bitsOfGlyph(a->second);
    for (auto b = rights.first; b != rights.second; ++b) {
      const std::uint64_t bBits = bitsOfGlyph(b->second);
      bool exact = true;
      for (int r = 0; r < 8 && exact; ++r) {
        const std::uint32_t aRow = (aBits >> (8 * r)) & 0xFF;
        const std::uint32_t bRow = (bBits >> (8 * r)) & 0xFF;
        exact = (aRow | (bRow << d)) == region[r];
      }
      int colourA = 0;
      int colourB = 0;
      if (exact && oneColour(pixels, x, y, aBits, colourA) &&
          oneColour(pixels, x + d, y, bBits, colourB)) {
        left = a->second;
        right = b->second;
        return true;
      }
    }
  }
  return false;
}

void SurfaceTexts::setCover(int x, int y, std::uint8_t value) {
  std::uint8_t* row = exactCover_.data() + static_cast<std::size_t>(y) * PixelSurface::kWidth;
  for (int i = x; i < x + 8 && i < PixelSurface::kWidth; ++i)
    row[i] = value;
}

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
  const bool exact = isGlyph;
  const std::uint64_t own = blockBits(x, y);
  if (!isGlyph && own != 0) setCover(x, y, 0);  // what covered it was this place's own glyph
  // A block that overlaps a glyph found whole (the places inside a line of text, nearly all
  // that are looked at) holds no pair.
  bool covered = false;
  for (int row = y - 7 > 0 ? y - 7 : 0; row <= y + 7 && row < PixelSurface::kHeight && !covered;
       ++row)
    covered = exactCover_[static_cast<std::size_t>(row) * PixelSurface::kWidth + x] != 0;
  // A pair stands on blank rows above and below, as a line of text does (a trace seldom).
  const bool blankAround =
      (own >> 56) == 0 &&
      (y == 0 || rowBytes_[static_cast<std::size_t>(y - 1) * PixelSurface::kWidth + x] == 0);
  if (!isGlyph && own != 0 && !covered && blankAround && y + 8 <= PixelSurface::kHeight) {
    // Part of a pair drawn closer than a glyph apart: its left glyph, whose spacing column the
    // right one covers while its own stays blank, or its right glyph. Only blocks laid out so
    // are searched (the search is most of the cost of a text row otherwise).
    const auto spacingLit = [this, y](int at) {
      return at >= 0 && at + 8 <= PixelSurface::kWidth && (blockBits(at, y) & kSpacingColumn) != 0;
    };
    const bool ownSpacingLit = (own & kSpacingColumn) != 0;
    for (int d = kFirstShift; d <= kLastShift && !isGlyph; ++d) {
      std::uint8_t left = 0;
      std::uint8_t right = 0;
      int code = -1;
      if (ownSpacingLit && x + d + 8 <= PixelSurface::kWidth && !spacingLit(x + d) &&
          pairAt(pixels, x, y, d, left, right)) {
        code = left;
      } else if (!ownSpacingLit && spacingLit(x - d) && pairAt(pixels, x - d, y, d, left, right)) {
        code = right;
      }
      int colour = 0;
      if (code >= 0 && oneColour(pixels, x, y, bitsOfGlyph(code), colour)) {
        found = SurfaceGlyph{x, y, static_cast<std::uint8_t>(code),
                             static_cast<std::uint8_t>(colour), 0};
        isGlyph = true;
      }
    }
  }
  const auto existing = glyphs_.find(key);
  if (isGlyph) {
    if (existing != glyphs_.end() && existing->second.code == found.code &&
        existing->second.colour == found.colour && existing->second.background == found.background)
      return;
    glyphs_[key] = found;
    setCover(x, y, exact ? 1 : 0);
  } else {
    if (existing == glyphs_.end()) return;
    glyphs_.erase(existing);
    setCover(x, y, 0);
  }
  if (changed) changed->push_back(key);
}

void SurfaceTexts::scanAll(const std::uint8_t* pixels) {
  rowBytes_.assign(static_cast<std::size_t>(PixelSurface::kHeight) * PixelSurface::kWidth, 0);
  exactCover_.assign(rowBytes_.size(), 0);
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
    // A pair's left glyph lies up to 15 pixels before a changed pixel of its right one.
    const int left = x0 - 7 - kLastShift > 0 ? x0 - 7 - kLastShift : 0;
    const int right = x1 < PixelSurface::kWidth - 8 ? x1 : PixelSurface::kWidth - 8;
    for (int gx = left; gx <= right; ++gx)
      look(pixels, gx, gy, &changedGlyphs);
  }
}

}  // namespace hosts
