// Reading a span's extremes from the index's groups and the wider ones made from its blocks.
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

void Pyramid::extend(const ViewRecording& rec) {
  const std::size_t n = rec.size();
  const std::size_t groups = n >> kFirstShift;
  levels_ = groups == 0 ? 0 : static_cast<std::size_t>(std::bit_width(groups));
  const std::size_t whole = n >> L::kBlockShift;  // whole blocks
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

const IndexGroup& Pyramid::group(const ViewRecording& rec, int level, std::size_t g) const {
  if (level < L::kBlockLevels - 1) return rec.index->group(level, g);
  if (level == L::kBlockLevels - 1) return rec.index->block(g).whole;
  return upper_[static_cast<std::size_t>(level - L::kBlockLevels)][g];
}

void Pyramid::extremes(const ViewRecording& rec, std::size_t from, std::size_t to,
                       Extremes& out) const {
  const auto ch = static_cast<std::size_t>(rec.channels);
  std::fill(std::begin(out.min), std::end(out.min), kNoValue);
  std::fill(std::begin(out.max), std::end(out.max), std::uint16_t{0});
  const std::size_t first = std::size_t{1} << kFirstShift;
  const int top = L::kBlockLevels - 1 + static_cast<int>(upper_.size());
  while (from < to) {
    if ((from & (first - 1)) != 0 || from + first > to) {
      const std::uint16_t* v = rec.index->values(from);
      for (std::size_t c = 0; c < ch; ++c) {
        if (v[c] == kNoValue) continue;
        out.min[c] = std::min(out.min[c], v[c]);
        out.max[c] = std::max(out.max[c], v[c]);
      }
      ++from;
      continue;
    }
    int level = 0;
    while (level < top) {
      const std::size_t size = first << (level + 1);
      if ((from & (size - 1)) != 0 || from + size > to) break;
      // A wide group made before the last samples came is not there yet.
      const int k = level + 1 - L::kBlockLevels;
      if (k >= 0 &&
          (from >> (kFirstShift + level + 1)) >= upper_[static_cast<std::size_t>(k)].size())
        break;
      ++level;
    }
    const IndexGroup& e = group(rec, level, from >> (kFirstShift + level));
    for (std::size_t c = 0; c < ch; ++c) {
      out.min[c] = std::min(out.min[c], e.min[c]);
      out.max[c] = std::max(out.max[c], e.max[c]);
    }
    from += first << level;
  }
}

}  // namespace app::view
