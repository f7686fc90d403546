// The window on the time axis and its moves.
#include "app/view/view_state.h"

#include <algorithm>
#include <vector>

namespace app::view {

Layout layoutOf(int width, int height, int readoutRows) {
  Layout l;
  l.width = width;
  l.height = height;
  l.left = 48;
  l.right = width - 9;
  // The texts above and below stand some 19 pixels apart, so that at 80 x 25 cells each has a
  // row of its own.
  l.top = 56;
  l.bottom = height - 62 - 19 * readoutRows;
  return l;
}

int valueRowsOf(const ViewData& d) {
  return d.rec.channels > 4 ? 2 : 1;
}

int readoutRowsOf(const ViewData& d, const ViewState& v) {
  return 1 + valueRowsOf(d) * (v.hasSecond() ? 3 : 1);
}

YRange yRangeOf(const ViewData& d, const ViewState& v) {
  if (v.yTop > v.yBottom) return {v.yBottom, v.yTop, true};
  return {0.0, d.style.yMax, false};
}

std::size_t cursorSample(const ViewData& d, const ViewState& v, int columns) {
  if (v.pinned < d.rec.size()) return v.pinned;
  const std::int64_t t = columnTime(v, columns, v.cursor);
  const std::int64_t te = columnTime(v, columns, v.cursor + 1);
  return sampleNear(d.rec, t + (te - t) / 2);
}

SampleRange rangeOf(const ViewData& d, const ViewState& v, int columns) {
  if (v.hasSecond()) {
    const std::size_t a = cursorSample(d, v, columns);
    const std::size_t b = std::min(v.second, d.rec.size() - 1);
    return {std::min(a, b), std::max(a, b) + 1};
  }
  return {sampleFrom(d.rec, v.from), sampleFrom(d.rec, v.from + v.span)};
}

std::int64_t columnTime(const ViewState& v, int columns, int x) {
  return v.from + static_cast<std::int64_t>(v.span * x / columns);
}

int columnOf(const ViewState& v, int columns, std::int64_t t) {
  const std::int64_t d = (t - v.from) * columns;
  std::int64_t x = d / v.span;
  // Division truncates towards zero, which would put a time just before the window into column 0.
  // With span 1000, 584 columns and `t` one hundredth before `from`, d is -584 and x is 0 until
  // this makes it -1.
  if (d % v.span != 0 && d < 0) --x;  // floor
  // Times far outside a narrow window give columns beyond int, so the result is limited before the
  // cast.
  return static_cast<int>(std::clamp<std::int64_t>(x, -(1 << 30), 1 << 30));
}

std::int64_t gapLimitOf(const ViewRecording& rec) {
  const std::size_t n = rec.size();
  if (n < 2) return 100;
  // The median of up to 1001 distances spread over the recording.
  std::vector<std::int64_t> d;
  const std::size_t count = std::min<std::size_t>(n - 1, 1001);
  for (std::size_t k = 0; k < count; ++k) {
    // Stays below n - 1, so i + 1 is still a sample.
    const std::size_t i = (n - 1) * k / count;
    d.push_back(rec.times[i + 1] - rec.times[i]);
  }
  std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
  const std::int64_t usual = std::max<std::int64_t>(d[d.size() / 2], 1);
  // Two and a half times the usual distance: samples 100 apart give 251, so one missing sample
  // (200) is still bridged and two (300) make a gap.
  return usual * 5 / 2 + 1;
}

void showWhole(const ViewData& d, ViewState& v, int columns) {
  v.from = d.rec.times.front();
  // The window ends before from + span, so the 1 added keeps the last sample inside it.
  v.span = std::max(d.rec.times.back() - v.from + 1, kNarrowestSpan);
  v.cursor = columns / 2;
}

void keepInRecording(const ViewData& d, ViewState& v) {
  const std::int64_t first = d.rec.times.front();
  const std::int64_t whole = std::max(d.rec.times.back() - first + 1, kNarrowestSpan);
  v.span = std::clamp(v.span, kNarrowestSpan, whole);
  // The span is clamped first and is then at most `whole`, which keeps the lower bound here from
  // exceeding the upper one.
  v.from = std::clamp(v.from, first, first + whole - v.span);
}

void pan(const ViewData& d, ViewState& v, int, std::int64_t numerator, std::int64_t denominator) {
  std::int64_t step = static_cast<std::int64_t>(v.span * numerator / denominator);
  // A step that divides down to nothing still moves one hundredth: -1/584 of a window 100 wide
  // would otherwise stand still.
  if (step == 0) step = numerator < 0 ? -1 : 1;
  v.from += step;
  keepInRecording(d, v);
}

void zoom(const ViewData& d, ViewState& v, int columns, bool in) {
  // Around the sample the cursor stands on after a jump, or the last sample when it is in the
  // cursor's column (so that the end stays in view), else the time the cursor shows.
  const std::int64_t last = d.rec.times.back();
  std::int64_t t = columnTime(v, columns, v.cursor);
  if (v.pinned < d.rec.size()) {
    t = d.rec.times[v.pinned];
  } else if (columnOf(v, columns, last) == v.cursor) {
    t = last;
  }
  v.span = in ? v.span / 2 : v.span * 2;
  v.span = std::max(v.span, kNarrowestSpan);
  // Places the window so that `t` keeps the cursor's column. keepInRecording may shift it again
  // near either end, hence the cursor is worked out anew afterwards.
  v.from = t - static_cast<std::int64_t>(v.span * v.cursor / columns);
  keepInRecording(d, v);
  v.cursor = std::clamp(columnOf(v, columns, t), 0, columns - 1);
}

void bringIntoView(const ViewData& d, ViewState& v, int columns, std::int64_t t) {
  if (t < v.from || t >= v.from + v.span) {
    // Centred on `t`, unless the recording's bounds push the window back.
    v.from = t - v.span / 2;
    keepInRecording(d, v);
  }
  v.cursor = std::clamp(columnOf(v, columns, t), 0, columns - 1);
}

void moveCursor(const ViewData& d, ViewState& v, int columns, int delta) {
  const int to = v.cursor + delta;
  if (to < 0 || to >= columns) {
    const std::int64_t before = v.from;
    // Pans only by the columns beyond the edge: with 584 columns, `to` = 590 moves on by 7. If the
    // window cannot move, the cursor goes to the edge column instead.
    pan(d, v, columns, to < 0 ? to : to - (columns - 1), columns);
    if (v.from == before) v.cursor = std::clamp(to, 0, columns - 1);
    return;
  }
  v.cursor = to;
}

void followEnd(const ViewData& d, ViewState& v, int columns, std::int64_t endBefore,
               std::int64_t firstBefore) {
  // Judged by the old bounds: a window that held everything grows with the recording, keeping the
  // cursor's column. One that held only the old end slides without changing its width, and one
  // further back stays.
  const bool whole = v.from == firstBefore && v.from + v.span > endBefore;
  if (whole) {
    const int cursor = v.cursor;
    showWhole(d, v, columns);
    v.cursor = cursor;
    return;
  }
  if (endBefore >= v.from && endBefore < v.from + v.span) {
    const std::int64_t end = d.rec.times.back();
    if (end >= v.from + v.span) v.from = end + 1 - v.span;
  }
  keepInRecording(d, v);
}

std::vector<ChannelStatistics> rangeStatistics(const ViewData& d, const SampleRange& range) {
  std::vector<ChannelStatistics> out;
  if (range.end <= range.first) return std::vector<ChannelStatistics>(8);
  const RangeSumSource& source = d.sumSource != nullptr ? *d.sumSource : d.sums;
  RangeSums all, beyond;
  source.sums(range.first, range.end, all);
  source.sums(range.first, range.end - 1, beyond);
  for (std::size_t c = 0; c < 8; ++c) {
    all[c].above = beyond[c].above;
    all[c].below = beyond[c].below;
    out.push_back(statisticsOf(all[c]));
  }
  return out;
}

std::vector<std::size_t> runStartsOf(const ViewRecording& rec, bool givenOnly) {
  std::vector<std::size_t> starts;
  if (!rec.index) return starts;
  for (std::size_t b = 0; b < rec.index->blocks(); ++b) {
    const IndexChange* changes = rec.index->changesOf(b);
    for (std::uint32_t k = 0; k < rec.index->block(b).changes; ++k) {
      const IndexChange& c = changes[k];
      if ((c.index & kRunStart) == 0 || (givenOnly && c.pass == 0)) continue;
      const std::size_t i = rec.index->blockStart(b) + (c.index & kIndexMask);
      if (i < rec.size()) starts.push_back(i);
    }
  }
  return starts;
}

std::size_t sampleFrom(const ViewRecording& rec, std::int64_t t) {
  return rec.times.lowerBound(t);
}

std::size_t sampleNear(const ViewRecording& rec, std::int64_t t) {
  const std::size_t i = sampleFrom(rec, t);
  if (i == rec.size()) return i - 1;
  if (i == 0) return 0;
  // A tie goes to the earlier sample: between 100 and 200, time 150 gives the one at 100.
  return t - rec.times[i - 1] <= rec.times[i] - t ? i - 1 : i;
}

std::vector<OffsetSpan> offsetSpans(const ViewRecording& rec, bool withSegments) {
  std::vector<OffsetSpan> spans;
  if (rec.index) {
    for (std::size_t b = 0; b < rec.index->blocks(); ++b) {
      const IndexChange* changes = rec.index->changesOf(b);
      for (std::uint32_t k = 0; k < rec.index->block(b).changes; ++k) {
        const std::size_t first = rec.index->blockStart(b) + (changes[k].index & kIndexMask);
        const int minutes = changes[k].offsetMinutes;
        const std::int64_t shift = withSegments ? rec.index->shiftAt(first) : 0;
        if (!spans.empty() && spans.back().minutes == minutes && spans.back().shift == shift)
          continue;
        spans.push_back({first, minutes, shift});
      }
    }
  }
  if (spans.empty()) spans.push_back({0, 0});
  return spans;
}

std::int64_t timeOfLocal(const ViewRecording& rec, std::int64_t local) {
  const std::vector<OffsetSpan> spans = offsetSpans(rec, true);
  // A span holds the times from its first sample to the next span's first (the first and the
  // last span open to either side).
  std::int64_t best = 0;
  bool found = false;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const std::int64_t t = local + spans[k].labelShift();
    const bool after = k == 0 || t >= rec.times[spans[k].first];
    const bool before = k + 1 == spans.size() || t < rec.times[spans[k + 1].first];
    if (after && before && (!found || t < best)) {
      best = t;
      found = true;
    }
  }
  if (found) return best;
  // Between two spans: the offset of the sample nearest to it.
  const std::int64_t guess = local + spans.front().labelShift();
  return local + rec.labelShiftAt(sampleNear(rec, guess));
}

}  // namespace app::view
