// Recordings for tests, written as the recorder writes them: the header, then one line a
// sample with its time, Dg, Nr and the channels' volts (17 digits).
#pragma once

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

struct RecordingLine {
  std::int64_t hundredths = 0;  // since 1970, local time
  std::vector<int> quarters;    // channel 1, 2, ...: converter quarter counts
  int offsetMinutes = 0;        // written as +HH:MM when `withOffset`
  bool withOffset = false;
};

// 10:00:00.00 on 1 January 2000 plus `seconds`, in hundredths.
inline std::int64_t at2000(std::int64_t seconds) {
  return (std::int64_t{10957} * 86400 + 10 * 3600 + seconds) * 100;
}

// Four hours across the change to winter time on 29 October 2000, a sample a minute with its
// offset (+02:00 for the first hour, then +01:00), one channel rising by 3 a minute from 200.
inline std::vector<RecordingLine> acrossTheChangeToWinterTime() {
  const std::int64_t day = std::int64_t{11259} * 8640000;  // 2000-10-29, 00:00 UTC
  std::vector<RecordingLine> lines;
  for (int minute = 0; minute <= 240; ++minute) {
    const int offset = minute < 60 ? 120 : 60;
    lines.push_back({day + std::int64_t{minute + offset} * 6000, {200 + 3 * minute}, offset, true});
  }
  return lines;
}

inline std::string recordingTime(std::int64_t h) {
  const std::int64_t perDay = 8640000;
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(h / perDay))};
  const std::int64_t r = h % perDay;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%02d",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(r / 360000),
                static_cast<int>(r / 6000 % 60), static_cast<int>(r / 100 % 60),
                static_cast<int>(r % 100));
  return text;
}

inline std::string recordingLine(const RecordingLine& l, int number) {
  std::string line = recordingTime(l.hundredths);
  if (l.withOffset) {
    const int a = l.offsetMinutes < 0 ? -l.offsetMinutes : l.offsetMinutes;
    char off[24];
    std::snprintf(off, sizeof off, "%c%02d:%02d", l.offsetMinutes < 0 ? '-' : '+', a / 60, a % 60);
    line += off;
  }
  line += ",1," + std::to_string(number);
  for (int c = 0; c < 8; ++c) {
    line += ',';
    if (c < static_cast<int>(l.quarters.size())) {
      char v[32];
      const double volts = (l.quarters[static_cast<std::size_t>(c)] * 0.25) / 1023.0 * 5.0;
      const auto r = std::to_chars(v, v + sizeof v, volts, std::chars_format::general, 17);
      line.append(v, r.ptr);
    }
  }
  return line + "\n";
}

inline const char* recordingHeader() {
  return "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n";
}

inline std::string recordingText(const std::vector<RecordingLine>& lines) {
  std::string text = recordingHeader();
  int number = 0;
  for (const RecordingLine& l : lines)
    text += recordingLine(l, number++ % 32768);
  return text;
}

}  // namespace testing_support
