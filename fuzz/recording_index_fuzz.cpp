// Fuzz target: the index beside a recording (run.index) as any bytes, and those bytes laid over
// a real index, its header sealed again or not (sealed, a changed header passes the checksum and
// reaches the checks of its counts and blocks). Whatever the file holds, it is refused with a
// reason or read without a read outside it: every sample's time within its block's bounds, a lookup
// by time inside the samples, and a span's extremes from the pyramid.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/recording/recording_index.h"
#include "app/view/pyramid.h"
#include "fuzz_check.h"
#include "fuzz_file.h"

using fuzz_support::require;

namespace {

const std::string& filePath() {
  static const std::string path =
      "/tmp/orvenka-fuzz-index-" + std::to_string(::getpid()) + ".index";
  return path;
}

// A small real index, whose bytes a part of the input replaces.
const std::vector<char>& realIndex() {
  static const std::vector<char> bytes = [] {
    const int fd = ::open(filePath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    app::IndexWriter w;
    w.startFile(fd);
    w.counts().lines = 1;
    app::RecordedSample s;
    std::uint16_t q[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 300; ++i) {
      s.number = static_cast<std::int16_t>(i);
      s.pass = static_cast<std::int16_t>(i / 100);
      q[0] = static_cast<std::uint16_t>(i * 13 % 4096);
      w.add(100000 + i * 100 + (i % 7 == 0 ? 3 : 0), s, q, 8);
      ++w.counts().lines;
    }
    w.commit({});
    std::vector<char> out(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
    if (::pread(fd, out.data(), out.size(), 0) < 0) out.clear();
    ::close(fd);
    return out;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses: the input as the whole file, or laid over the real index at a
  // place the next four bytes give; its second bit: the header sealed again after.
  std::vector<char> file;
  if (size > 5 && data[0] % 2 == 1) {
    file = realIndex();
    std::uint32_t at = 0;
    std::memcpy(&at, data + 1, 4);
    at %= static_cast<std::uint32_t>(file.size());
    const std::size_t n = std::min(size - 5, file.size() - at);
    std::memcpy(file.data() + at, data + 5, n);
    if ((data[0] & 2) != 0) app::sealIndexHeader(file.data(), file.size());
  } else {
    file.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  }
  if (!fuzz_support::writeFile(filePath(), file.data(), file.size())) return 0;
  app::IndexView index;
  std::string why;
  if (!index.openFile(filePath(), 1, why)) {
    require(!why.empty(), "a refused index says why");
    return 0;
  }
  // An index of no sample yet (a recorder stopped before its first commit) is one too.
  require(index.channels() <= 8, "at most eight channels");
  require(index.counts().warnings.size() <= app::index_layout::kWarnings, "the kept warnings");
  const std::size_t n = index.size();
  const std::size_t step = n / 97 + 1;
  for (std::size_t i = 0; i < n; i += step) {
    const std::int64_t t = index.time(i);
    const app::IndexBlock& b = index.block(i >> app::index_layout::kBlockShift);
    require(t >= b.firstTime && t <= b.lastTime, "a time within its block's bounds");
    require(index.lowerBound(t) <= n, "a lookup within the samples");
    (void)index.changeAt(i);
    (void)index.values(i)[7];
  }
  // The view's pyramid over it: a span's extremes read without leaving the file.
  app::view::ViewRecording rec;
  rec.index = std::make_unique<app::IndexView>();
  if (!rec.index->openFile(filePath(), 1, why)) return 0;
  rec.times = app::view::SampleTimes(rec.index.get());
  rec.channels = rec.index->channels();
  app::view::Pyramid pyramid;
  pyramid.build(rec);
  app::view::Extremes e;
  pyramid.extremes(rec, 0, n, e);
  pyramid.extremes(rec, n / 3, n - n / 5, e);
  return 0;
}
