// The desktop icon: a small diagram (axes, the two red warn lines, a discharging cell and a
// sine trace in their channel colours) drawn on the program's own surface and written with the
// snapshot PNG writer. Usage: draw_icon SIZE FILE.png
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/halt.h"
#include "platform/monitor_image.h"
#include "platform/pixel_surface.h"

namespace {

// The design is on a grid of 32 units a side; every size scales it and thickens its lines.
class IconPainter {
 public:
  IconPainter(platform::PixelSurface& surface, int size)
      : surface_(surface), size_(size), thickness_(size / 32 > 1 ? size / 32 : 1) {}

  int at(double unit) const { return static_cast<int>(unit * size_ / 32.0 + 0.5); }

  void fill(double x1, double y1, double x2, double y2, int colour) {
    surface_.setSolidFill(colour);
    surface_.fillRect(at(x1), at(y1), at(x2) - 1, at(y2) - 1);
  }

  void line(double x1, double y1, double x2, double y2, int colour) {
    surface_.setDrawColour(colour);
    for (int dx = 0; dx < thickness_; ++dx) {
      for (int dy = 0; dy < thickness_; ++dy) {
        surface_.drawLine(at(x1) + dx, at(y1) + dy, at(x2) + dx, at(y2) + dy);
      }
    }
  }

  // A trace through the points of y(x) for x from `from` to `to`, one segment a unit.
  template <typename Curve>
  void trace(double from, double to, int colour, Curve y) {
    for (double x = from; x < to; x += 1.0)
      line(x, y(x), x + 1.0, y(x + 1.0), colour);
  }

 private:
  platform::PixelSurface& surface_;
  int size_;
  int thickness_;
};

void drawIcon(platform::PixelSurface& surface, int size) {
  surface.open(true);
  IconPainter paint(surface, size);
  // The frame's magenta around the diagram's black, as the program's screens have them.
  paint.fill(0, 0, 32, 32, 5);
  paint.fill(2, 2, 30, 30, 0);
  // Axes in white, warn lines in the diagram's red.
  paint.line(5, 4, 5, 27, 15);
  paint.line(5, 27, 28, 27, 15);
  paint.line(6, 10, 28, 10, 4);
  paint.line(6, 19, 28, 19, 4);
  // Channel 1 (light blue): a cell's plateau and knee; channel 2 (light green): a sine.
  paint.trace(6, 27, 9, [](double x) {
    if (x < 9) return 6.0 + (x - 6) * 1.2;
    if (x < 21) return 9.6 + (x - 9) * 0.2;
    return 12.0 + (x - 21) * (x - 21) * 0.35;
  });
  paint.trace(6, 27, 10, [](double x) { return 22.0 + 2.5 * std::sin((x - 6) * 0.6); });
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > platform::MonitorImage::kMaxHeight) {
    std::fprintf(stderr, "draw_icon: usage: draw_icon SIZE FILE.png (SIZE 16 to %d)\n",
                 platform::MonitorImage::kMaxHeight);
    return 2;
  }
  static platform::PixelSurface surface;
  drawIcon(surface, size);
  static platform::MonitorImage image;
  image.width = size;
  image.height = size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x)
      image.indices[y * size + x] = surface.pixel(x, y);
  }
  try {
    hosts::writeIndexedPng(image, argv[2]);
  } catch (const platform::ProgramHalt& halt) {
    std::fprintf(stderr, "draw_icon: %.*s\n", static_cast<int>(halt.text().size()),
                 halt.text().data());
    return halt.code;
  }
  return 0;
}
