// The time of day as the run's texts carry it: hour ":" minute ":" second "," hundredths.
#pragma once

#include <cstddef>

#include "platform/bounded_text.h"
#include "platform/clock_time.h"
#include "platform/number_text.h"

// Appends `t` with every field in decimal without leading zeros (9:5:7,3); the text keeps its
// first characters up to its length after each addition.
template <std::size_t N>
void appendClockText(platform::BoundedText<N>& text, const platform::ClockTime& t) {
  text += platform::integerText(t.hour).view();
  text += ":";
  text += platform::integerText(t.minute).view();
  text += ":";
  text += platform::integerText(t.second).view();
  text += ",";
  text += platform::integerText(t.hundredths).view();
}
