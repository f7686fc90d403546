// Finding excursions: wide spans inside the warn levels are skipped by their extremes.
#include "app/view/excursions.h"

namespace app::view {

namespace {

constexpr std::size_t kWide = 4096;
constexpr std::size_t kNarrow = 16;

// Whether samples [from, to) have a value of a shown channel outside the warn levels.
bool anyOutside(const ViewData& d, const std::array<bool, 8>& shown, const WarnBounds& b,
                std::size_t from, std::size_t to) {
  Extremes e;
  d.pyramid.extremes(d.rec, from, to, e);
  for (int c = 0; c < d.rec.channels; ++c) {
    if (!shown[static_cast<std::size_t>(c)] || e.min[c] > e.max[c]) continue;
    if (e.min[c] < b.lowest || e.max[c] > b.highest) return true;
  }
  return false;
}

// The first sample at or after `i` that is outside, or the recording's size.
std::size_t firstOutsideFrom(const ViewData& d, const std::array<bool, 8>& shown,
                             const WarnBounds& b, std::size_t i) {
  const std::size_t n = d.rec.size();
  while (i < n) {
    for (const std::size_t step : {kWide, kNarrow}) {
      while (i % step == 0 && i + step <= n && !anyOutside(d, shown, b, i, i + step))
        i += step;
    }
    if (i < n && isOutside(d, shown, b, i)) return i;
    ++i;
  }
  return n;
}

// The last sample before `i` that is outside, or none.
std::optional<std::size_t> lastOutsideBefore(const ViewData& d, const std::array<bool, 8>& shown,
                                             const WarnBounds& b, std::size_t i) {
  while (i > 0) {
    for (const std::size_t step : {kWide, kNarrow}) {
      while (i % step == 0 && i >= step && !anyOutside(d, shown, b, i - step, i))
        i -= step;
    }
    if (i == 0) break;
    if (isOutside(d, shown, b, i - 1)) return i - 1;
    --i;
  }
  return std::nullopt;
}

}  // namespace

WarnBounds warnBoundsOf(const ViewStyle& style) {
  WarnBounds b{4096, -1};
  for (int q = 0; q <= 4095; ++q) {
    const double v = voltsOf(static_cast<std::uint16_t>(q));
    if (v >= style.warnMin && v <= style.warnMax) {
      if (b.lowest > q) b.lowest = q;
      b.highest = q;
    }
  }
  return b;
}

bool isOutside(const ViewData& d, const std::array<bool, 8>& shown, const WarnBounds& b,
               std::size_t i) {
  for (int c = 0; c < d.rec.channels; ++c) {
    if (!shown[static_cast<std::size_t>(c)]) continue;
    const std::uint16_t q = d.rec.value(i, c);
    if (q != kNoValue && (q < b.lowest || q > b.highest)) return true;
  }
  return false;
}

std::optional<std::size_t> nextExcursion(const ViewData& d, const std::array<bool, 8>& shown,
                                         std::size_t after) {
  const WarnBounds b = warnBoundsOf(d.style);
  const std::size_t n = d.rec.size();
  std::size_t i = after + 1;
  // Past the rest of the excursion the cursor is in.
  if (after < n && isOutside(d, shown, b, after)) {
    while (i < n && isOutside(d, shown, b, i))
      ++i;
  }
  i = firstOutsideFrom(d, shown, b, i);
  if (i >= n) return std::nullopt;
  return i;
}

std::optional<std::size_t> previousExcursion(const ViewData& d, const std::array<bool, 8>& shown,
                                             std::size_t before) {
  const WarnBounds b = warnBoundsOf(d.style);
  std::optional<std::size_t> j = lastOutsideBefore(d, shown, b, before);
  if (!j) return std::nullopt;
  std::size_t start = *j;
  while (start > 0 && isOutside(d, shown, b, start - 1))
    --start;
  return start;
}

}  // namespace app::view
