// The statistics of a span of samples per channel (count, extremes, mean, RMS, the slope by
// least squares, the time beyond each warn level) from sums kept in blocks, so that a span of
// a month costs as many steps as one of an hour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/view/view_recording.h"
#include "app/view/view_style.h"

namespace app::view {

// What a span holds of one channel: its samples' count, extremes (quarter counts), the means
// of time (hours since the recording's first sample) and value (volts), their centred sums of
// squares and products (combined as Chan's pairwise update does), and the hundredths spent
// beyond the warn levels (each sample lasting until the next, a gap not counted).
struct ChannelSums {
  std::uint64_t count = 0;
  std::uint16_t min = 0xFFFF;
  std::uint16_t max = 0;
  double meanT = 0;
  double meanV = 0;
  double m2T = 0;
  double m2V = 0;
  double cTV = 0;
  std::int64_t above = 0;  // hundredths above the upper warn level
  std::int64_t below = 0;  // hundredths below the lower warn level

  void add(const ChannelSums& o);
  void addSample(double hours, std::uint16_t quarters, std::int64_t lasting,
                 const WarnBounds& bounds);
};
using RangeSums = std::array<ChannelSums, 8>;

// The source of a span's sums: the pyramid below, or a store that keeps them beside the
// recording. `from` and `to` are sample indexes, [from, to).
class RangeSumSource {
 public:
  virtual ~RangeSumSource() = default;
  virtual void sums(std::size_t from, std::size_t to, RangeSums& out) const = 0;
};

// The sums in blocks of 256, 4096, 65536 ... samples, built from the recording.
class SumPyramid final : public RangeSumSource {
 public:
  static constexpr int kFirstShift = 8;
  static constexpr int kStepShift = 4;

  // Builds every level; `gapLimit` as the view's, `bounds` the warn levels in quarter counts.
  void build(const ViewRecording& rec, std::int64_t gapLimit, const WarnBounds& bounds);
  // After samples were appended: the blocks they complete (a block is complete once the
  // sample after it is there, which ends its last sample's time). A new gap limit builds all.
  void extend(const ViewRecording& rec, std::int64_t gapLimit);
  void sums(std::size_t from, std::size_t to, RangeSums& out) const override;
  bool built() const { return rec_ != nullptr; }

 private:
  void addRaw(std::size_t from, std::size_t to, RangeSums& out) const;
  void fill(std::size_t fromBlock);

  const ViewRecording* rec_ = nullptr;
  std::int64_t gapLimit_ = 0;
  WarnBounds bounds_;
  int channels_ = 0;
  // levels_[k]: block b's channel c at b * channels + c; blocks of 2^(8 + 4k) samples.
  std::vector<std::vector<ChannelSums>> levels_;
};

// The statistics the view shows of one channel.
struct ChannelStatistics {
  bool any = false;  // the span holds a value of the channel
  double min = 0, max = 0, mean = 0, rms = 0;
  bool hasSlope = false;   // two times at least
  double slope = 0;        // volts per hour
  std::int64_t above = 0;  // hundredths
  std::int64_t below = 0;
};
ChannelStatistics statisticsOf(const ChannelSums& s);

// How long sample `i` lasts: until the next sample, none across a gap or after the last.
std::int64_t lastingOf(const ViewRecording& rec, std::int64_t gapLimit, std::size_t i);

}  // namespace app::view
