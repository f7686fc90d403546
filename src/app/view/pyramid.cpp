// Reading a span's extremes block by block: within a block from the index's groups, over whole
// blocks from the wider groups made here of the blocks' own.
#include "app/view/pyramid.h"

#include <algorithm>
#include <bit>

namespace app::view {

namespace {

namespace L = index_layout;

void merge(IndexGroup& into, const IndexGroup& a, const IndexGroup& b) {
  for (std::size_t c = 0; c < L::kStride; ++c) {
    into.min[c] = std::min(a.min[c], b.min[c]);
    into.max[c] = std::max(a.max[c], b.max[c]);
  }
}

void take(Extremes& out, const IndexGroup& g, std::size_t channels) {
  for (std::size_t c = 0; c < channels; ++c) {
    out.min[c] = std::min(out.min[c], g.min[c]);
    out.max[c] = std::max(out.max[c], g.max[c]);
  }
}

}  // namespace

std::size_t Pyramid::bytes() const {
  std::size_t n = 0;
  for (const auto& level : upper_)
    n += level.capacity() * sizeof(IndexGroup);
  return n;
}

void Pyramid::build(const ViewRecording& rec, unsigned) {
  upper_.clear();
  extend(rec);
}

std::size_t Pyramid::wholeBlocks(const ViewRecording& rec) {
  // Every block but the last is whole: a joined file's last block ends that file.
  const std::size_t blocks = rec.index ? rec.index->blocks() : 0;
  if (blocks == 0) return 0;
  return rec.index->block(blocks - 1).count == L::kBlockSamples ? blocks : blocks - 1;
}

void Pyramid::extend(const ViewRecording& rec) {
  const std::size_t n = rec.size();
  const std::size_t groups = n >> kFirstShift;
  levels_ = groups == 0 ? 0 : static_cast<std::size_t>(std::bit_width(groups));
  const std::size_t whole = wholeBlocks(rec);
  for (std::size_t k = 0; (whole >> (k + 1)) > 0; ++k) {
    if (k == upper_.size()) upper_.emplace_back();
    std::vector<IndexGroup>& level = upper_[k];
    const std::size_t count = whole >> (k + 1);
    for (std::size_t g = level.size(); g < count; ++g) {
      IndexGroup x;
      if (k == 0)
        merge(x, rec.index->block(2 * g).whole, rec.index->block(2 * g + 1).whole);
      else
        merge(x, upper_[k - 1][2 * g], upper_[k - 1][2 * g + 1]);
      level.push_back(x);
    }
  }
}

void Pyramid::extremes(const ViewRecording& rec, std::size_t from, std::size_t to,
                       Extremes& out) const {
  const auto ch = static_cast<std::size_t>(rec.channels);
  std::fill(std::begin(out.min), std::end(out.min), kNoValue);
  std::fill(std::begin(out.max), std::end(out.max), std::uint16_t{0});
  const IndexView& index = *rec.index;
  const std::size_t whole = index.blocks() == 0 ? 0 : wholeBlocks(rec);
  const std::size_t first = std::size_t{1} << kFirstShift;
  while (from < to) {
    const std::size_t b = index.blockOf(from);
    const std::size_t start = index.blockStart(b);
    const std::size_t count = index.block(b).count;
    const std::size_t end = start + count;
    if (from == start && end <= to && b < whole) {
      // Whole blocks: the widest group that starts here and ends within the span.
      std::size_t k = 0;
      while (k < upper_.size() && (b & ((std::size_t{2} << k) - 1)) == 0 &&
             (b >> (k + 1)) < upper_[k].size()) {
        const std::size_t next = b + (std::size_t{2} << k);
        if ((next < index.blocks() ? index.blockStart(next) : rec.size()) > to) break;
        ++k;
      }
      take(out, k == 0 ? index.block(b).whole : upper_[k - 1][b >> k], ch);
      const std::size_t next = b + (std::size_t{1} << k);
      from = next < index.blocks() ? index.blockStart(next) : rec.size();
      continue;
    }
    // Within block b, by its own groups.
    std::size_t at = from - start;
    const std::size_t stop = std::min(to, end) - start;
    while (at < stop) {
      if ((at & (first - 1)) != 0 || at + first > stop) {
        const std::uint16_t* v = index.values(start + at);
        for (std::size_t c = 0; c < ch; ++c) {
          if (v[c] == kNoValue) continue;
          out.min[c] = std::min(out.min[c], v[c]);
          out.max[c] = std::max(out.max[c], v[c]);
        }
        ++at;
        continue;
      }
      int level = 0;
      while (level + 1 < L::kBlockLevels - 1) {
        const std::size_t size = first << (level + 1);
        if ((at & (size - 1)) != 0 || at + size > stop) break;
        ++level;
      }
      take(out, index.groupIn(b, level, at >> (kFirstShift + level)), ch);
      at += first << level;
    }
    from = start + stop;
  }
}

}  // namespace app::view
