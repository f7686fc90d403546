// The changed bands of a frame: every changed pixel covered, bands as narrow as their changes,
// rows joined by the distance given, the last band taking the rest when the bands run out.
#include "hosts/common/changed_bands.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(ChangedBands, CoverEveryChangeAsNarrowlyAsTheJoinAllows) {
  constexpr int kWidth = 64, kHeight = 100;
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changed;  // x, y
    int joinBelow;
    int maxBands;
    std::vector<hosts::ChangedBand> bands;
  };
  const Case cases[] = {
      {"nothing changed", {}, 16, 8, {}},
      {"one pixel", {{5, 7}}, 16, 8, {{5, 7, 6, 8}}},
      {"a band is as wide as its changes", {{5, 10}, {60, 12}}, 16, 8, {{5, 10, 61, 13}}},
      {"rows 15 apart join at 16", {{1, 0}, {2, 15}}, 16, 8, {{1, 0, 3, 16}}},
      {"rows 16 apart stay apart at 16", {{1, 0}, {2, 16}}, 16, 8, {{1, 0, 2, 1}, {2, 16, 3, 17}}},
      {"rows 17 apart join at 18", {{1, 0}, {2, 17}}, 18, 8, {{1, 0, 3, 18}}},
      {"the last band takes the rest",
       {{1, 0}, {2, 40}, {3, 80}},
       16,
       2,
       {{1, 0, 2, 1}, {2, 40, 4, 81}}},
  };
  const std::vector<std::uint8_t> before(kWidth * kHeight, 1);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> after = before;
    for (const auto& [x, y] : c.changed)
      after[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = 12;
    hosts::ChangedBand bands[8];
    const int n = hosts::findChangedBands(before.data(), after.data(), kWidth, kHeight, c.joinBelow,
                                          bands, c.maxBands);
    EXPECT_EQ(std::vector<hosts::ChangedBand>(bands, bands + n), c.bands) << c.what;
  }
}

}  // namespace
