// The modem-line system calls: a call a signal interrupted is made again, a failure is not.
#include "hosts/ports/modem_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

TEST(ModemIo, InterruptedLineCallIsMadeAgainAndOtherFailuresAreReported) {
  struct Case {
    std::vector<int> errnos;  // of each call in turn, 0 = success
    int result;
    int calls;
  };
  const Case cases[] = {
      {{0}, 0, 1},
      {{EINTR, EINTR, 0}, 0, 3},
      {{EIO}, EIO, 1},
      {{EINTR, ENODEV}, ENODEV, 2},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const int result = hosts::lineCallResult([&] {
      const int e = c.errnos[static_cast<std::size_t>(calls++)];
      errno = e;
      return e == 0 ? 0 : -1;
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
