// The min/max pyramid of a recording: for groups of 16, 32, 64 ... samples, each channel's
// lowest and highest quarter counts, so any span's extremes cost a few dozen steps. The groups
// within a block of the index (65536 samples) are the index's own; the wider ones, of two,
// four ... whole blocks, are made here from its blocks' (the blocks of joined files need not
// be full).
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
  static constexpr int kFirstShift = index_layout::kFirstShift;  // the smallest groups: 16

  // Makes the levels above the index's blocks for the samples of `rec` (`threads` is kept for
  // the callers; the work is a few thousand groups).
  void build(const ViewRecording& rec, unsigned threads = 0);
  // The same after samples were appended.
  void extend(const ViewRecording& rec);
  // The extremes of samples [from, to) of `rec`.
  void extremes(const ViewRecording& rec, std::size_t from, std::size_t to, Extremes& out) const;
  // The levels that hold a whole group.
  std::size_t levels() const { return levels_; }
  // The bytes this process holds for it (the index's groups are mapped).
  std::size_t bytes() const;

 private:
  // The blocks whose extremes are final (all but a last one that may still grow).
  static std::size_t wholeBlocks(const ViewRecording& rec);

  std::size_t levels_ = 0;
  // upper_[k]: the groups of 2 << k whole blocks.
  std::vector<std::vector<IndexGroup>> upper_;
};

}  // namespace app::view
