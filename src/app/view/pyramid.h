// The min/max pyramid of a recording: for blocks of 16, 32, 64 ... samples, each channel's
// lowest and highest quarter counts, so any span's extremes cost a few dozen steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/view/view_recording.h"

namespace app::view {

// The extremes of a span per channel; min > max when the span holds no value of the channel.
struct Extremes {
  std::uint16_t min[8];
  std::uint16_t max[8];
};

class Pyramid {
 public:
  static constexpr int kFirstShift = 4;  // the smallest blocks hold 16 samples

  // Builds every level for the samples of `rec` (in parallel where it pays).
  void build(const ViewRecording& rec, unsigned threads = 0);
  // Adds the blocks that samples appended since the last build or extend have completed.
  void extend(const ViewRecording& rec);
  // The extremes of samples [from, to) of `rec`.
  void extremes(const ViewRecording& rec, std::size_t from, std::size_t to, Extremes& out) const;
  std::size_t levels() const { return levels_.size(); }
  std::size_t bytes() const;

 private:
  void fillLevel(const ViewRecording& rec, std::size_t level, std::size_t fromBlock,
                 std::size_t toBlock);

  int channels_ = 0;
  // levels_[k]: block b, channel c: min at (b * channels + c) * 2, max right after.
  std::vector<std::vector<std::uint16_t>> levels_;
  std::vector<std::size_t> blocks_;  // complete blocks per level
};

}  // namespace app::view
