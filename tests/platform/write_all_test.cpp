// The one write loop: a piece larger than a pipe holds goes whole through a descriptor that
// would block, and a refusal is its errno with what went before it.
#include "platform/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace {

TEST(WriteAll, APieceLargerThanThePipeGoesWholeThroughADescriptorThatWouldBlock) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const std::string piece(1 << 20, 'x');  // 16 times what a pipe holds
  std::string read;
  std::thread reader([&] {
    char block[4096];
    for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;)
      read.append(block, static_cast<std::size_t>(n));
  });
  std::size_t written = 0;
  EXPECT_EQ(platform::writeAll(ends[1], piece.data(), piece.size(), &written), 0);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(written, piece.size());
  EXPECT_EQ(read, piece);
}

TEST(WriteAll, ARefusalIsItsErrno) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  std::size_t written = 1;
  EXPECT_EQ(platform::writeAll(full, "abc", 3, &written), ENOSPC);
  EXPECT_EQ(written, 0u);
  ::close(full);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);
  const auto before = std::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(platform::writeAll(ends[1], "abc", 3), EPIPE);
  std::signal(SIGPIPE, before);
  ::close(ends[1]);
  EXPECT_EQ(platform::writeAll(-1, "abc", 3), EBADF);
}

}  // namespace
