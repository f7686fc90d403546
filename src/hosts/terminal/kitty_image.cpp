// The kitty encoder: RGB rows of the scaled surface, deflated, in base64 chunks of 4096 bytes.
#include "hosts/terminal/kitty_image.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "hosts/common/system_library.h"
#include "platform/monitor_image.h"
#include "platform/pixel_surface.h"

namespace hosts {

namespace {

using platform::PixelSurface;

// The payload of one command may hold at most this many bytes of base64.
constexpr std::size_t kChunk = 4096;

// Turns each three bytes into four digits and pads the last group, so the appended text is always
// a multiple of four long; empty input appends nothing.
void appendBase64(std::string& out, const unsigned char* data, std::size_t length) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One or two bytes remain, and missing ones count as zero bits. The single byte 0xFF gives v =
  // 0xFF0000, digits 63 and 48, so "/w==".
  if (i < length) {
    const unsigned v = (data[i] << 16) | (i + 1 < length ? data[i + 1] << 8 : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < length ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// zlib, opened by kittyPixelsForm().
struct Zlib {
  decltype(&compressBound) bound = nullptr;
  decltype(&compress2) compress = nullptr;
};
// Both pointers stay null until kittyPixelsForm() has found both functions, so testing one of them
// is enough.
Zlib zlib;

// The RGB bytes of `rect` of the scaled surface; deflated when `form` says so and zlib
// manages, and `form` then stays Deflated, else Raw.
std::vector<unsigned char> rgbOf(IndexedPicture picture, int scale, ImageRect rect,
                                 KittyPixels& form) {
  const int width = rect.x1 - rect.x0;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * 3 *
                                 static_cast<std::size_t>(rect.y1 - rect.y0));
  unsigned char* p = rgb.data();
  for (int y = rect.y0; y < rect.y1; ++y) {
    const std::uint8_t* row = picture.pixels + (y / scale) * picture.width;
    for (int x = rect.x0; x < rect.x1; ++x) {
      const std::uint32_t colour = platform::kVgaPalette[row[x / scale] & 15];
      *p++ = static_cast<unsigned char>(colour >> 16);
      *p++ = static_cast<unsigned char>(colour >> 8);
      *p++ = static_cast<unsigned char>(colour);
    }
  }
  if (form == KittyPixels::Raw || zlib.compress == nullptr) {
    form = KittyPixels::Raw;
    return rgb;
  }
  uLongf size = zlib.bound(static_cast<uLong>(rgb.size()));
  std::vector<unsigned char> deflated(size);
  if (zlib.compress(deflated.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()),
                    Z_BEST_SPEED) != Z_OK) {
    form = KittyPixels::Raw;
    return rgb;
  }
  deflated.resize(size);
  return deflated;
}

// The first command's keys, then the payload in chunks: every command but the last says m=1.
void appendChunked(std::string& out, const std::string& keys,
                   const std::vector<unsigned char>& data) {
  std::string payload;
  appendBase64(payload, data.data(), data.size());
  std::size_t at = 0;
  bool first = true;
  // The body runs at least once, so even an empty payload sends its keys. A payload of 10000 goes
  // out as 4096, 4096 and 1808; as 4096 is a multiple of four, no base64 group is split.
  do {
    const std::size_t length = payload.size() - at < kChunk ? payload.size() - at : kChunk;
    const bool more = at + length < payload.size();
    out += "\033_G";
    if (first) {
      out += keys;
      out += ',';
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, length);
    out += "\033\\";
    at += length;
    first = false;
  } while (at < payload.size());
}

const char* compressionKey(KittyPixels form) {
  return form == KittyPixels::Deflated ? ",o=z" : "";
}

}  // namespace

KittyPixels kittyPixelsForm() {
  // Static, so the library object outlasts this call, as the pointers kept in `zlib` do. The major
  // number comes from the header the calls were compiled against.
  static SystemLibrary library("libz.so." ORVENKA_NUMBER_TEXT(ZLIB_VER_MAJOR));
  static const KittyPixels form = [] {
    std::string error;
    Zlib found;
    // After the first failure `error` is set and later lookups are skipped, which keeps the first
    // message.
    auto find = [&]<class F>(F*& call, const char* name) {
      if (error.empty()) call = library.function<F>(name, error);
    };
    if (library.open(error)) {
      find(found.bound, "compressBound");
      find(found.compress, "compress2");
    }
    // Without it the pictures are the same, only larger; the screen is up, so nothing is said.
    if (!error.empty()) return KittyPixels::Raw;
    zlib = found;
    return KittyPixels::Deflated;
  }();
  return form;
}

void appendKittyImage(std::string& out, const std::uint8_t* pixels, int scale, int id, int offsetX,
                      int offsetY, KittyPixels form) {
  appendKittyImage(out, {pixels, PixelSurface::kWidth, PixelSurface::kHeight}, scale, id, offsetX,
                   offsetY, form);
}

void appendKittyImage(std::string& out, IndexedPicture picture, int scale, int id, int offsetX,
                      int offsetY, KittyPixels form) {
  if (scale < 1) scale = 1;
  const ImageRect whole{0, 0, picture.width * scale, picture.height * scale};
  const std::vector<unsigned char> data = rgbOf(picture, scale, whole, form);
  char keys[160];
  std::snprintf(keys, sizeof keys, "a=T,q=2,f=24%s,i=%d,s=%d,v=%d,X=%d,Y=%d,C=1",
                compressionKey(form), id, whole.x1, whole.y1, offsetX, offsetY);
  appendChunked(out, keys, data);
}

void appendKittyEdit(std::string& out, const std::uint8_t* pixels, int scale, int id,
                     ImageRect rect, KittyPixels form) {
  appendKittyEdit(out, {pixels, PixelSurface::kWidth, PixelSurface::kHeight}, scale, id, rect,
                  form);
}

void appendKittyEdit(std::string& out, IndexedPicture picture, int scale, int id, ImageRect rect,
                     KittyPixels form) {
  if (scale < 1) scale = 1;
  if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return;
  const std::vector<unsigned char> data = rgbOf(picture, scale, rect, form);
  char keys[160];
  std::snprintf(keys, sizeof keys, "a=f,q=2,f=24%s,i=%d,r=1,x=%d,y=%d,s=%d,v=%d",
                compressionKey(form), id, rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
  appendChunked(out, keys, data);
}

}  // namespace hosts
