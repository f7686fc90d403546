// Building the min/max pyramid and reading a span's extremes from it.
#include "app/view/pyramid.h"

#include <algorithm>
#include <thread>

namespace app::view {

namespace {

constexpr std::size_t kParallelFrom = std::size_t{1} << 20;

}  // namespace

// Counts capacity, not size, so room reserved by extend's resizing is included.
std::size_t Pyramid::bytes() const {
  std::size_t n = 0;
  for (const auto& level : levels_)
    n += level.capacity() * sizeof(std::uint16_t);
  return n;
}

// Fills blocks fromBlock up to, not including, toBlock: level 0 from the samples, a higher level
// from the one below, which must be filled first. Separate ranges write separate entries, so
// build's threads need no lock.
void Pyramid::fillLevel(const ViewRecording& rec, std::size_t level, std::size_t fromBlock,
                        std::size_t toBlock) {
  const auto ch = static_cast<std::size_t>(channels_);
  std::uint16_t* out = levels_[level].data();
  if (level == 0) {
    const std::size_t span = std::size_t{1} << kFirstShift;
    for (std::size_t b = fromBlock; b < toBlock; ++b) {
      for (std::size_t c = 0; c < ch; ++c) {
        // A block without values keeps min kNoValue above max 0, the state anyOutside skips.
        std::uint16_t lo = kNoValue, hi = 0;
        const std::uint16_t* v = rec.values.data() + b * span * ch + c;
        for (std::size_t i = 0; i < span; ++i, v += ch) {
          if (*v == kNoValue) continue;
          lo = std::min(lo, *v);
          hi = std::max(hi, *v);
        }
        // Min and max lie side by side for each channel: with 2 channels, block 3, channel 1 is at
        // 14 and 15.
        out[(b * ch + c) * 2] = lo;
        out[(b * ch + c) * 2 + 1] = hi;
      }
    }
    return;
  }
  const std::uint16_t* below = levels_[level - 1].data();
  for (std::size_t b = fromBlock; b < toBlock; ++b) {
    for (std::size_t c = 0; c < ch; ++c) {
      const std::size_t l = ((2 * b) * ch + c) * 2, r = ((2 * b + 1) * ch + c) * 2;
      out[(b * ch + c) * 2] = std::min(below[l], below[r]);
      out[(b * ch + c) * 2 + 1] = std::max(below[l + 1], below[r + 1]);
    }
  }
}

void Pyramid::build(const ViewRecording& rec, unsigned threads) {
  channels_ = rec.channels;
  levels_.clear();
  blocks_.clear();
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const auto ch = static_cast<std::size_t>(channels_);
  // Only whole blocks count; extremes reads leftover samples directly. Halving rounds down, so 5
  // blocks give levels of 5, 2 and 1.
  for (std::size_t blocks = rec.size() >> kFirstShift; blocks > 0; blocks /= 2) {
    const std::size_t level = levels_.size();
    levels_.emplace_back(blocks * ch * 2);
    blocks_.push_back(blocks);
    if (blocks * (std::size_t{1} << (kFirstShift + level)) < kParallelFrom || threads == 1) {
      fillLevel(rec, level, 0, blocks);
      continue;
    }
    std::vector<std::thread> workers;
    // 10 blocks on 4 threads split at 2, 5 and 7; the calling thread takes the first share.
    for (unsigned k = 1; k < threads; ++k)
      workers.emplace_back(
          [&, k] { fillLevel(rec, level, blocks * k / threads, blocks * (k + 1) / threads); });
    fillLevel(rec, level, 0, blocks / threads);
    // The next level reads this one, so every worker must finish first.
    for (std::thread& t : workers)
      t.join();
  }
}

// Fills only newly completed blocks, so samples in earlier whole blocks must not have changed.
// Growing from 4 to 6 blocks fills blocks 4 and 5, then block 2 one level up; the level above that
// stays at 1 block.
void Pyramid::extend(const ViewRecording& rec) {
  if (rec.channels != channels_) {
    build(rec, 1);
    return;
  }
  const auto ch = static_cast<std::size_t>(channels_);
  for (std::size_t level = 0, blocks = rec.size() >> kFirstShift; blocks > 0;
       ++level, blocks /= 2) {
    if (level == levels_.size()) {
      levels_.emplace_back();
      blocks_.push_back(0);
    }
    if (blocks == blocks_[level]) continue;
    levels_[level].resize(blocks * ch * 2);
    fillLevel(rec, level, blocks_[level], blocks);
    blocks_[level] = blocks;
  }
}

// The pyramid must already cover rec's whole blocks up to the span's end, since they are read
// unchecked.
void Pyramid::extremes(const ViewRecording& rec, std::size_t from, std::size_t to,
                       Extremes& out) const {
  const auto ch = static_cast<std::size_t>(channels_);
  std::fill(std::begin(out.min), std::end(out.min), kNoValue);
  std::fill(std::begin(out.max), std::end(out.max), std::uint16_t{0});
  const std::size_t first = std::size_t{1} << kFirstShift;
  while (from < to) {
    if ((from & (first - 1)) != 0 || from + first > to || levels_.empty()) {
      const std::uint16_t* v = rec.values.data() + from * ch;
      for (std::size_t c = 0; c < ch; ++c) {
        if (v[c] == kNoValue) continue;
        out.min[c] = std::min(out.min[c], v[c]);
        out.max[c] = std::max(out.max[c], v[c]);
      }
      ++from;
      continue;
    }
    // Climbs to the largest block that starts at from and ends by to. With first-level blocks of F
    // samples, F - 1 to 4F + 1 takes one sample, a block of F, one of 2F and a last sample.
    std::size_t level = 0;
    while (level + 1 < levels_.size()) {
      const std::size_t size = first << (level + 1);
      if ((from & (size - 1)) != 0 || from + size > to) break;
      ++level;
    }
    const std::size_t b = from >> (kFirstShift + level);
    const std::uint16_t* e = levels_[level].data() + b * ch * 2;
    for (std::size_t c = 0; c < ch; ++c) {
      out.min[c] = std::min(out.min[c], e[c * 2]);
      out.max[c] = std::max(out.max[c], e[c * 2 + 1]);
    }
    from += first << level;
  }
}

}  // namespace app::view
