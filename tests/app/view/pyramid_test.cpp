// The min/max pyramid against the samples themselves, and the warn-level excursions found
// with it.
#include "app/view/pyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/view/excursions.h"

namespace {

using app::view::kNoValue;
using app::view::ViewData;

ViewData recordingOf(const std::vector<std::vector<std::uint16_t>>& samples, int channels) {
  ViewData d;
  app::view::startInMemory(d.rec, samples.size() / 65536 + 4);
  for (std::size_t i = 0; i < samples.size(); ++i)
    app::view::addSample(d.rec, static_cast<std::int64_t>(i) * 100, samples[i].data(), channels);
  app::view::commitSamples(d.rec);
  d.pyramid.build(d.rec, 3);
  return d;
}

TEST(Pyramid, ExtremesOfAnySpanAreThoseOfItsSamples) {
  // A fixed seed gives the same samples and spans on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::vector<std::uint16_t>> samples(5000, std::vector<std::uint16_t>(3));
  for (auto& s : samples) {
    // The three channels differ on purpose: the full range, a narrow band of 2000 to 2002 with
    // many equal values, and one where about a fifth of the readings are missing.
    s[0] = static_cast<std::uint16_t>(random() % 4096);
    s[1] = static_cast<std::uint16_t>(2000 + random() % 3);
    s[2] = random() % 5 == 0 ? kNoValue : static_cast<std::uint16_t>(random() % 4096);
  }
  ViewData d = recordingOf(samples, 3);
  EXPECT_GE(d.pyramid.levels(), 8u);
  for (int k = 0; k < 2000; ++k) {
    std::size_t a = random() % samples.size(), b = random() % samples.size();
    if (a > b) std::swap(a, b);
    // Makes the span half open and never empty: a = b = 4999 becomes 4999 up to but not including
    // 5000.
    ++b;
    app::view::Extremes e;
    d.pyramid.extremes(d.rec, a, b, e);
    for (int c = 0; c < 3; ++c) {
      // These starting values are also the expected answer for a span without any reading, such as
      // a single sample whose channel 2 is missing.
      std::uint16_t lo = kNoValue, hi = 0;
      for (std::size_t i = a; i < b; ++i) {
        const std::uint16_t v = samples[i][static_cast<std::size_t>(c)];
        if (v == kNoValue) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      ASSERT_EQ(e.min[c], lo) << a << " " << b << " channel " << c;
      ASSERT_EQ(e.max[c], hi) << a << " " << b << " channel " << c;
    }
  }
}

TEST(Pyramid, ExtendedAsItGrowsItEqualsOneBuiltAtOnce) {
  std::vector<std::vector<std::uint16_t>> samples;
  for (int i = 0; i < 3000; ++i)
    samples.push_back({static_cast<std::uint16_t>((i * 37) % 4096)});
  ViewData whole = recordingOf(samples, 1);
  ViewData grown = recordingOf({samples.begin(), samples.begin() + 100}, 1);
  for (std::size_t i = 100; i < samples.size(); ++i) {
    app::view::addSample(grown.rec, static_cast<std::int64_t>(i) * 100, samples[i].data(), 1);
    if (i % 333 == 0) {
      app::view::commitSamples(grown.rec);
      grown.pyramid.extend(grown.rec);
    }
  }
  app::view::commitSamples(grown.rec);
  grown.pyramid.extend(grown.rec);
  for (std::size_t a = 0; a < samples.size(); a += 97) {
    app::view::Extremes x, y;
    whole.pyramid.extremes(whole.rec, a, samples.size(), x);
    grown.pyramid.extremes(grown.rec, a, samples.size(), y);
    EXPECT_EQ(x.min[0], y.min[0]);
    EXPECT_EQ(x.max[0], y.max[0]);
  }
}

TEST(Excursions, NextAndPreviousFindTheStartsOfTheShownChannels) {
  // Inside the default warn levels (1.0 ... 1.45 V) are 819 ... 1186 quarter counts.
  std::vector<std::vector<std::uint16_t>> samples(20000, {1000, 1000});
  for (std::size_t i = 5000; i < 5010; ++i)
    samples[i][0] = 2000;   // channel 1 above
  samples[12345][1] = 100;  // channel 2 below, one sample
  samples[19999][0] = 0;    // the last sample
  ViewData d = recordingOf(samples, 2);
  std::array<bool, 8> all{};
  all.fill(true);
  // A quarter count is 5 V / 4092. The bounds are the outermost counts still inside: 1.0 V is
  // 818.4, rounded up to 819, and 1.45 V is 1186.7, rounded down to 1186.
  const app::view::WarnBounds b = app::view::warnBoundsOf(d.style);
  EXPECT_EQ(b.lowest, 819);
  EXPECT_EQ(b.highest, 1186);
  // The largest size_t stands for a place before sample 0; adding one to it wraps to 0.
  const std::size_t before = static_cast<std::size_t>(-1);
  EXPECT_EQ(app::view::nextExcursion(d, all, before), 5000u);
  EXPECT_EQ(app::view::nextExcursion(d, all, 5000), 12345u);
  // From inside an excursion the rest of it is no new start, so the search goes on to 12345.
  EXPECT_EQ(app::view::nextExcursion(d, all, 5005), 12345u);
  EXPECT_EQ(app::view::nextExcursion(d, all, 12345), 19999u);
  EXPECT_EQ(app::view::nextExcursion(d, all, 19999), std::nullopt);
  EXPECT_EQ(app::view::previousExcursion(d, all, 19999), 12345u);
  EXPECT_EQ(app::view::previousExcursion(d, all, 12345), 5000u);
  // Going back from inside an excursion gives its own start, while from the start itself only
  // earlier ones count.
  EXPECT_EQ(app::view::previousExcursion(d, all, 5007), 5000u);
  EXPECT_EQ(app::view::previousExcursion(d, all, 5000), std::nullopt);
  // A channel hidden has no excursions.
  std::array<bool, 8> first = all;
  // Hides the second channel, so its excursion at 12345 is passed over and the next one is at
  // 19999.
  first[1] = false;
  EXPECT_EQ(app::view::nextExcursion(d, first, 5000), 19999u);
}

}  // namespace
