// The sums of spans of samples in blocks, and the statistics from them.
#include "app/view/range_statistics.h"

#include <algorithm>
#include <cmath>

namespace app::view {

void ChannelSums::add(const ChannelSums& o) {
  if (o.count == 0) return;
  above += o.above;
  below += o.below;
  min = std::min(min, o.min);
  max = std::max(max, o.max);
  if (count == 0) {
    count = o.count;
    meanT = o.meanT;
    meanV = o.meanV;
    m2T = o.m2T;
    m2V = o.m2V;
    cTV = o.cTV;
    return;
  }
  const double n = static_cast<double>(count), m = static_cast<double>(o.count);
  const double total = n + m;
  const double dT = o.meanT - meanT, dV = o.meanV - meanV;
  const double w = n * m / total;
  m2T += o.m2T + dT * dT * w;
  m2V += o.m2V + dV * dV * w;
  cTV += o.cTV + dT * dV * w;
  meanT += dT * m / total;
  meanV += dV * m / total;
  count += o.count;
}

void ChannelSums::addSample(double hours, std::uint16_t quarters, std::int64_t lasting,
                            const WarnBounds& bounds) {
  if (quarters == kNoValue) return;
  if (quarters > bounds.highest) above += lasting;
  if (quarters < bounds.lowest) below += lasting;
  min = std::min(min, quarters);
  max = std::max(max, quarters);
  // Welford's step, with the product of time and value beside the squares.
  ++count;
  const double v = voltsOf(quarters);
  const double n = static_cast<double>(count);
  const double dT = hours - meanT, dV = v - meanV;
  meanT += dT / n;
  meanV += dV / n;
  m2T += dT * (hours - meanT);
  m2V += dV * (v - meanV);
  cTV += dT * (v - meanV);
}

std::int64_t lastingOf(const ViewRecording& rec, std::int64_t gapLimit, std::size_t i) {
  if (i + 1 >= rec.size()) return 0;
  const std::int64_t d = rec.times[i + 1] - rec.times[i];
  return d <= gapLimit ? d : 0;
}

namespace {

constexpr double kHundredthsPerHour = 360000.0;

std::size_t blockSize(std::size_t level) {
  return std::size_t{1} << (SumPyramid::kFirstShift + SumPyramid::kStepShift * level);
}

}  // namespace

void SumPyramid::addRaw(std::size_t from, std::size_t to, RangeSums& out) const {
  const ViewRecording& rec = *rec_;
  const std::int64_t origin = rec.times.front();
  for (std::size_t i = from; i < to; ++i) {
    const double hours = static_cast<double>(rec.times[i] - origin) / kHundredthsPerHour;
    const std::int64_t lasting = lastingOf(rec, gapLimit_, i);
    for (int c = 0; c < channels_; ++c)
      out[static_cast<std::size_t>(c)].addSample(hours, rec.value(i, c), lasting, bounds_);
  }
}

void SumPyramid::build(const ViewRecording& rec, std::int64_t gapLimit, const WarnBounds& bounds) {
  rec_ = &rec;
  gapLimit_ = gapLimit;
  bounds_ = bounds;
  channels_ = rec.channels;
  levels_.clear();
  fill(0);
}

void SumPyramid::extend(const ViewRecording& rec, std::int64_t gapLimit) {
  if (&rec != rec_ || gapLimit != gapLimit_ || rec.channels != channels_) {
    build(rec, gapLimit, bounds_);
    return;
  }
  fill(levels_.empty() ? 0 : levels_[0].size() / static_cast<std::size_t>(channels_));
}

void SumPyramid::fill(std::size_t fromBlock) {
  const std::size_t n = rec_->size();
  const auto stride = static_cast<std::size_t>(channels_);
  if (stride == 0 || n == 0) return;
  // A block is complete when the sample after it is there.
  for (std::size_t level = 0;; ++level) {
    const std::size_t size = blockSize(level);
    const std::size_t complete = (n - 1) / size;
    if (complete == 0) break;
    if (levels_.size() <= level) levels_.emplace_back();
    std::vector<ChannelSums>& blocks = levels_[level];
    std::size_t b = level == 0 ? fromBlock : blocks.size() / stride;
    blocks.resize(complete * stride);
    for (; b < complete; ++b) {
      RangeSums s{};
      if (level == 0) {
        addRaw(b * size, (b + 1) * size, s);
      } else {
        const std::vector<ChannelSums>& below = levels_[level - 1];
        const std::size_t parts = std::size_t{1} << kStepShift;
        for (std::size_t k = b * parts; k < (b + 1) * parts; ++k)
          for (std::size_t c = 0; c < stride; ++c)
            s[c].add(below[k * stride + c]);
      }
      std::copy_n(s.begin(), stride, blocks.begin() + static_cast<std::ptrdiff_t>(b * stride));
    }
  }
}

void SumPyramid::sums(std::size_t from, std::size_t to, RangeSums& out) const {
  out = RangeSums{};
  if (rec_ == nullptr) return;
  to = std::min(to, rec_->size());
  const auto stride = static_cast<std::size_t>(channels_);
  std::size_t p = from;
  while (p < to) {
    // The largest complete block that starts at p and ends within the span.
    std::size_t level = levels_.size();
    while (level > 0) {
      const std::size_t size = blockSize(level - 1);
      const std::size_t block = p / size;
      if (p % size == 0 && p + size <= to && block * stride < levels_[level - 1].size()) break;
      --level;
    }
    if (level == 0) {
      const std::size_t next = std::min(to, (p / blockSize(0) + 1) * blockSize(0));
      addRaw(p, next, out);
      p = next;
      continue;
    }
    const std::size_t size = blockSize(level - 1);
    const std::vector<ChannelSums>& blocks = levels_[level - 1];
    for (std::size_t c = 0; c < stride; ++c)
      out[c].add(blocks[p / size * stride + c]);
    p += size;
  }
}

ChannelStatistics statisticsOf(const ChannelSums& s) {
  ChannelStatistics r;
  r.above = s.above;
  r.below = s.below;
  if (s.count == 0) return r;
  r.any = true;
  r.min = voltsOf(s.min);
  r.max = voltsOf(s.max);
  r.mean = s.meanV;
  r.rms = std::sqrt(std::max(0.0, s.meanV * s.meanV + s.m2V / static_cast<double>(s.count)));
  if (s.m2T > 0) {
    r.hasSlope = true;
    r.slope = s.cTV / s.m2T;
  }
  return r;
}

}  // namespace app::view
