// The recording's index: its header checked before anything is mapped, its blocks read through
// the map with every count bounded, and its writer putting data before the header.
#include "app/recording/recording_index.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "app/recording/recording_sidecar.h"

namespace app {

namespace L = index_layout;

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'I', 'N', 'D', 'E', 'X'};
constexpr std::uint32_t kVersion = 6;
// Times beyond some 11,000 years either side of 1970 are no recorder's (a line may be dated up
// to 9999, and the segments after it stand later still): a damaged index.
constexpr std::int64_t kFarthestTime = std::int64_t{1} << 45;
constexpr std::size_t kFingerprintBlock = 4096;

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t blockShift;
  std::uint32_t stride;
  std::uint32_t channels;
  std::uint64_t samples;
  std::uint32_t blocks;
  std::uint32_t flags;  // 1: some time carries a UTC offset
  std::uint64_t lines;
  std::uint64_t skipped;
  std::uint32_t warnings;
  std::int32_t lastNumber;
  std::uint64_t covered;
  std::uint64_t firstHash;
  std::uint64_t lastHash;
  std::uint32_t segments;  // shifts at kSegmentsAt
  std::uint32_t reserved;
  std::uint64_t checksum;  // of the header with this field 0, the warnings' area and the shifts
};
static_assert(sizeof(Header) <= L::kSegmentsAt);

std::uint64_t hashOf(const void* data, std::size_t n, std::uint64_t h = 0xcbf29ce484222325ull) {
  // FNV-1a over 8-byte words and the rest bytewise: enough to know a file again, not a defence.
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 31;
  }
  for (; i < n; ++i)
    h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

std::uint64_t warningsHashOf(const char* warnings) {
  return hashOf(warnings, L::kWarnings * L::kWarningSlot);
}

// The header's checksum, with this field 0, over the hash of the warnings' area and the
// segments' shifts.
std::uint64_t checksumOf(const Header& header, std::uint64_t warningsHash,
                         const std::int64_t* shifts) {
  Header h = header;
  h.checksum = 0;
  // A count beyond the page (a damaged header, refused by its reader) hashes the page's shifts.
  const std::size_t segments = std::min<std::size_t>(header.segments, L::kMostSegments);
  return hashOf(&h, sizeof h, hashOf(shifts, segments * 8, warningsHash));
}

bool preadAll(int fd, void* to, std::size_t n, std::uint64_t at) {
  auto* p = static_cast<char*>(to);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

void emptyGroup(IndexGroup& g) {
  std::fill(std::begin(g.min), std::end(g.min), kNotRecordedValue);
  std::fill(std::begin(g.max), std::end(g.max), std::uint16_t{0});
}

void mergeGroup(IndexGroup& into, const IndexGroup& g) {
  for (std::size_t c = 0; c < L::kStride; ++c) {
    into.min[c] = std::min(into.min[c], g.min[c]);
    into.max[c] = std::max(into.max[c], g.max[c]);
  }
}

// The extremes of `n` samples' values from `v` (kStride a sample), the 8 columns side by side
// in the lanes of one vector register (GCC's and Clang's vector types; SSE2 compares 16-bit lanes
// as signed numbers, so each value is taken with its top bit flipped, which keeps the order). A
// value not recorded (0xFFFF) is the highest: the minimum takes it as nothing; the maximum
// takes each value plus 1, in which it wraps to 0, and gives the 1 back.
IndexGroup extremesOf(const std::uint16_t* v, std::size_t n) {
  static_assert(kNotRecordedValue == 0xFFFF && L::kStride == 8);
  typedef std::uint16_t Unsigned __attribute__((vector_size(16)));
  typedef std::int16_t Signed __attribute__((vector_size(16)));
  constexpr Unsigned kTop = {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000};
  constexpr Unsigned kOne = {1, 1, 1, 1, 1, 1, 1, 1};
  Signed lo = reinterpret_cast<Signed>(~kTop);  // 0xFFFF flipped: the highest
  Signed hi = reinterpret_cast<Signed>(kTop);   // 0 flipped: the lowest
  for (std::size_t s = 0; s < n; ++s, v += L::kStride) {
    Unsigned x;
    std::memcpy(&x, v, sizeof x);
    const auto low = reinterpret_cast<Signed>(x ^ kTop);
    const auto high = reinterpret_cast<Signed>((x + kOne) ^ kTop);
    lo = low < lo ? low : lo;
    hi = high > hi ? high : hi;
  }
  const auto min = reinterpret_cast<Unsigned>(lo) ^ kTop;
  const auto max = reinterpret_cast<Unsigned>(hi) ^ kTop;
  IndexGroup g;
  std::memcpy(g.min, &min, sizeof min);
  for (std::size_t c = 0; c < L::kStride; ++c)
    g.max[c] = static_cast<std::uint16_t>(max[c] == 0 ? 0 : max[c] - 1);
  return g;
}

}  // namespace

void sealIndexHeader(char* bytes, std::size_t size) {
  if (size < L::kWarningsAt + L::kWarnings * L::kWarningSlot) return;
  Header h;
  std::memcpy(&h, bytes, sizeof h);
  h.checksum = checksumOf(h, warningsHashOf(bytes + L::kWarningsAt),
                          reinterpret_cast<const std::int64_t*>(bytes + L::kSegmentsAt));
  std::memcpy(bytes, &h, sizeof h);
}

std::string indexPathOf(std::string_view recordPath) {
  return besideRecording(recordPath, kIndexSuffix);
}

namespace {

// The pieces between the first and the last 4 KiB: the hash they give, or false.
bool piecesHash(int fd, std::uint64_t covered, std::uint64_t& h) {
  std::array<char, 256> piece{};
  h = hashOf(&covered, sizeof covered);
  constexpr int kPieces = 14;
  for (int k = 1; k <= kPieces; ++k) {
    const std::uint64_t at = covered / (kPieces + 1) * static_cast<std::uint64_t>(k);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), covered - at));
    if (!preadAll(fd, piece.data(), n, at)) return false;
    h = hashOf(piece.data(), n, h);
  }
  return true;
}

}  // namespace

bool fingerprintOf(int fd, std::uint64_t covered, IndexFingerprint& out) {
  // The first 4 KiB, then 14 pieces of 256 bytes spread between and the last 4 KiB: a file
  // written over in place (a copy keeps the inode) reads otherwise in one of them.
  std::array<char, kFingerprintBlock> block{};
  const std::size_t first =
      static_cast<std::size_t>(std::min<std::uint64_t>(covered, block.size()));
  if (!preadAll(fd, block.data(), first, 0)) return false;
  out.covered = covered;
  out.firstHash = hashOf(block.data(), first);
  std::uint64_t h = 0;
  if (!piecesHash(fd, covered, h)) return false;
  if (!preadAll(fd, block.data(), first, covered - first)) return false;
  out.lastHash = hashOf(block.data(), first, h);
  return true;
}

bool fingerprintOf(int fd, std::uint64_t covered, IndexFingerprint& out, std::string_view tail,
                   std::uint64_t& firstHash) {
  const std::size_t first =
      static_cast<std::size_t>(std::min<std::uint64_t>(covered, kFingerprintBlock));
  if (tail.size() != first) return fingerprintOf(fd, covered, out);
  if (first < kFingerprintBlock || firstHash == 0) {
    std::array<char, kFingerprintBlock> block{};
    if (!preadAll(fd, block.data(), first, 0)) return false;
    out.firstHash = hashOf(block.data(), first);
    // The first 4 KiB of a file that only grows stay as they are.
    if (first == kFingerprintBlock) firstHash = out.firstHash;
  } else {
    out.firstHash = firstHash;
  }
  out.covered = covered;
  std::uint64_t h = 0;
  if (!piecesHash(fd, covered, h)) return false;
  out.lastHash = hashOf(tail.data(), tail.size(), h);
  return true;
}

// ---- the guard of mapped files ------------------------------------------------------------
//
// A file mapped here that another process cuts faults (SIGBUS) where a page lies past its new
// end. The handler puts an empty page of the process's own over that page, so the read goes on
// with zeros, and marks the mapping; its view is then made anew (IndexView::cut). A fault
// anywhere else goes on to the handler before, or ends the process as it would have.
namespace {

struct Guarded {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
std::array<Guarded, 64> guarded;
struct sigaction busBefore {};
std::atomic<bool> busGuarded{false};
std::uintptr_t pageBytes = 4096;

void onBusFault(int signalNumber, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code > 0) {  // a fault of the memory, not a signal sent
    for (Guarded& g : guarded) {
      if (at < g.begin.load(std::memory_order_acquire) || at >= g.end.load()) continue;
      void* page = reinterpret_cast<void*>(at & ~(pageBytes - 1));
      if (::mmap(page, pageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) == MAP_FAILED)
        break;
      g.cut.store(true);
      return;
    }
  }
  if ((busBefore.sa_flags & SA_SIGINFO) != 0 && busBefore.sa_sigaction != nullptr) {
    busBefore.sa_sigaction(signalNumber, info, context);
    return;
  }
  if (busBefore.sa_handler != SIG_DFL && busBefore.sa_handler != SIG_IGN) {
    busBefore.sa_handler(signalNumber);
    return;
  }
  // The default: the fault again, now ending the process.
  ::signal(SIGBUS, SIG_DFL);
  if (info->si_code <= 0) ::raise(SIGBUS);
}

int guardMapping(const char* base, std::size_t bytes) {
  if (!busGuarded.exchange(true)) {
    pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction a {};
    a.sa_sigaction = &onBusFault;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(SIGBUS, &a, &busBefore);
  }
  for (std::size_t i = 0; i < guarded.size(); ++i) {
    Guarded& g = guarded[i];
    std::uintptr_t free = 0;
    if (!g.begin.compare_exchange_strong(free, reinterpret_cast<std::uintptr_t>(base))) continue;
    g.cut.store(false);
    g.end.store(reinterpret_cast<std::uintptr_t>(base) + bytes);
    return static_cast<int>(i);
  }
  return -1;  // more than the slots: mapped unguarded, as before
}

void unguardMapping(int slot) {
  if (slot < 0) return;
  guarded[static_cast<std::size_t>(slot)].end.store(0);
  guarded[static_cast<std::size_t>(slot)].begin.store(0);
}

}  // namespace

// ---- reading -------------------------------------------------------------------------------

IndexView::~IndexView() {
  unmap();
}

bool IndexView::cut() const {
  for (const Part& p : parts_)
    if (p.view->cut()) return true;
  return guard_ >= 0 && guarded[static_cast<std::size_t>(guard_)].cut.load();
}

void IndexView::unmap() {
  unguardMapping(guard_);
  guard_ = -1;
  if (base_ != nullptr) ::munmap(base_, mapped_);
  base_ = nullptr;
  mapped_ = 0;
  capacityBlocks_ = samples_ = blocks_ = 0;
  parts_.clear();
  channels_ = 0;
  hasOffset_ = false;
  fingerprint_ = {};
  counts_ = {};
}

bool IndexView::openMemory(std::size_t blocks) {
  unmap();
  blocks = std::clamp<std::size_t>(blocks, 1, L::kMostBlocks);
  const std::size_t bytes = L::fileBytes(blocks);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  base_ = static_cast<char*>(p);
  mapped_ = bytes;
  capacityBlocks_ = blocks;
  return true;
}

bool IndexView::readHeader(std::uint64_t fileSize, std::string& why) {
  Header h;
  std::memcpy(&h, base_, sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    why = "kein Index";
    return false;
  }
  if (h.version != kVersion || h.blockShift != L::kBlockShift || h.stride != L::kStride) {
    why = "Index einer anderen Fassung";
    return false;
  }
  const auto* shifts = reinterpret_cast<const std::int64_t*>(base_ + L::kSegmentsAt);
  if (h.segments > L::kMostSegments ||
      h.checksum != checksumOf(h, warningsHashOf(base_ + L::kWarningsAt), shifts)) {
    why = "Index beschädigt (Prüfsumme)";
    return false;
  }
  // A count beyond what the blocks can hold is refused before it is rounded up to blocks,
  // where a count near the top of its range would wrap to a few blocks.
  if (h.samples > (std::uint64_t{L::kMostBlocks} << L::kBlockShift)) {
    why = "Index beschädigt (Zahlen)";
    return false;
  }
  const std::uint64_t blocks = (h.samples + L::kBlockSamples - 1) >> L::kBlockShift;
  if (h.channels > L::kStride || h.blocks != blocks || blocks > L::kMostBlocks ||
      h.warnings > L::kWarnings || fileSize < L::fileBytes(blocks) || h.lines < h.samples + 1 ||
      h.skipped > h.lines) {
    why = "Index beschädigt (Zahlen)";
    return false;
  }
  const IndexBlock* e = entries();
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint64_t count =
        b + 1 < blocks ? L::kBlockSamples : h.samples - (std::uint64_t{b} << L::kBlockShift);
    if (e[b].count != count || e[b].runs == 0 || e[b].runs > count || e[b].exceptions > count ||
        e[b].changes == 0 || e[b].changes > count || e[b].firstTime > e[b].lastTime ||
        e[b].firstTime < -kFarthestTime || e[b].lastTime > kFarthestTime) {
      why = "Index beschädigt (Block " + std::to_string(b) + ")";
      return false;
    }
  }
  counts_.lines = h.lines;
  counts_.skipped = h.skipped;
  counts_.warnings.clear();
  for (std::size_t k = 0; k < h.warnings; ++k) {
    const char* slot = base_ + L::kWarningsAt + k * L::kWarningSlot;
    std::uint16_t n = 0;
    std::memcpy(&n, slot, 2);
    if (n > L::kWarningSlot - 2) {
      why = "Index beschädigt (Warnungen)";
      return false;
    }
    counts_.warnings.emplace_back(slot + 2, n);
  }
  samples_ = static_cast<std::size_t>(h.samples);
  blocks_ = static_cast<std::size_t>(blocks);
  channels_ = static_cast<int>(h.channels);
  hasOffset_ = (h.flags & 1) != 0;
  fingerprint_ = {h.covered, h.firstHash, h.lastHash};
  shifts_.assign(shifts, shifts + h.segments);
  return true;
}

bool IndexView::openFile(const std::string& path, std::size_t roomBlocks, std::string& why) {
  unmap();
  // A FIFO in the index's place would hold the open for a writer; it opens at once and is
  // refused below as no regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = errno == ENOENT ? "kein Index" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::array<char, L::kDirectoryAt> head{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) < L::kBlocksAt ||
      !preadAll(fd, head.data(), head.size(), 0)) {
    ::close(fd);
    why = "Index zu kurz";
    return false;
  }
  // The header alone first, from a copy: nothing is mapped for a foreign file.
  Header h;
  std::memcpy(&h, head.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    ::close(fd);
    why = "kein Index";
    return false;
  }
  const std::size_t blocks = std::min<std::size_t>(
      static_cast<std::size_t>((h.samples + L::kBlockSamples - 1) >> L::kBlockShift),
      L::kMostBlocks);
  const std::size_t capacity =
      std::min(L::kMostBlocks, std::max<std::size_t>(1, blocks + roomBlocks));
  const std::size_t bytes = L::fileBytes(capacity);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    why = std::strerror(errno);
    return false;
  }
  base_ = static_cast<char*>(p);
  mapped_ = bytes;
  capacityBlocks_ = capacity;
  // The file over the start of the region, as far as it reaches (never beyond its end, which
  // would fault); what is appended later lands in the region's own pages.
  const std::size_t fileMapped = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), L::fileBytes(blocks)));
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t whole = fileMapped / page * page;
  if (whole > 0 &&
      ::mmap(base_, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
    ::close(fd);
    why = std::strerror(errno);
    unmap();
    return false;
  }
  // A view reads a few pages here and there: each fault takes its own page, not those around it
  // (which would count in the process's memory by the dozen).
  if (whole > 0) ::madvise(base_, whole, MADV_RANDOM);
  if (whole > 0) guard_ = guardMapping(base_, whole);
  if (whole < fileMapped &&
      !preadAll(fd, base_ + whole, fileMapped - whole, static_cast<std::uint64_t>(whole))) {
    ::close(fd);
    why = "Index zu kurz";
    unmap();
    return false;
  }
  ::close(fd);
  if (!readHeader(static_cast<std::uint64_t>(st.st_size), why)) {
    unmap();
    return false;
  }
  return true;
}

void IndexView::join(std::vector<std::unique_ptr<IndexView>> parts) {
  unmap();
  for (std::unique_ptr<IndexView>& part : parts)
    parts_.push_back(Part{std::move(part), 0, 0});
  refresh();
  counts_ = parts_.back().view->counts();
}

void IndexView::refresh() {
  if (parts_.empty()) return;
  std::size_t first = 0, firstBlock = 0;
  channels_ = 0;
  hasOffset_ = false;
  for (Part& p : parts_) {
    p.first = first;
    p.firstBlock = firstBlock;
    first += p.view->size();
    firstBlock += p.view->blocks();
    channels_ = std::max(channels_, p.view->channels());
    hasOffset_ = hasOffset_ || p.view->hasOffset();
  }
  samples_ = first;
  blocks_ = firstBlock;
  counts_ = parts_.back().view->counts();
}

const IndexView::Part& IndexView::partOfSample(std::size_t i) const {
  const auto it = std::upper_bound(parts_.begin(), parts_.end(), i,
                                   [](std::size_t v, const Part& p) { return v < p.first; });
  return it == parts_.begin() ? parts_.front() : *std::prev(it);
}

const IndexView::Part& IndexView::partOfBlock(std::size_t b) const {
  const auto it = std::upper_bound(parts_.begin(), parts_.end(), b,
                                   [](std::size_t v, const Part& p) { return v < p.firstBlock; });
  return it == parts_.begin() ? parts_.front() : *std::prev(it);
}

std::int64_t IndexView::time(std::size_t i) const {
  if (!parts_.empty()) {
    const Part& p = partOfSample(i);
    return p.view->time(i - p.first);
  }
  const std::size_t b = i >> L::kBlockShift;
  const auto j = static_cast<std::uint32_t>(i & (L::kBlockSamples - 1));
  const IndexBlock& e = block(b);
  if (e.runs == 1 && e.exceptions == 0) {
    // Unsigned arithmetic: a damaged entry gives a wrong time, never an overflow.
    const std::uint64_t t = static_cast<std::uint64_t>(e.firstTime) +
                            static_cast<std::uint64_t>(j) * static_cast<std::uint64_t>(e.step);
    return std::clamp(static_cast<std::int64_t>(t), e.firstTime, e.lastTime);
  }
  const auto* runs = reinterpret_cast<const IndexRun*>(blockArea(b, L::kRunsAt));
  const IndexRun* r = std::upper_bound(
      runs, runs + e.runs, j, [](std::uint32_t v, const IndexRun& run) { return v < run.first; });
  if (r != runs) --r;
  // Unsigned arithmetic: a damaged run gives a wrong time, never an overflow.
  std::uint64_t t = static_cast<std::uint64_t>(r->time) +
                    (static_cast<std::uint64_t>(j) - r->first) *
                        static_cast<std::uint64_t>(static_cast<std::int64_t>(r->step));
  if (e.exceptions > 0) {
    const auto* ex = reinterpret_cast<const IndexException*>(blockArea(b, L::kExceptionsAt));
    const IndexException* x =
        std::lower_bound(ex, ex + e.exceptions, j,
                         [](const IndexException& a, std::uint32_t v) { return a.index < v; });
    if (x != ex + e.exceptions && x->index == j)
      t += static_cast<std::uint64_t>(static_cast<std::int64_t>(x->delta));
  }
  return std::clamp(static_cast<std::int64_t>(t), e.firstTime, e.lastTime);
}

std::size_t IndexView::lowerBound(std::int64_t t) const {
  if (!parts_.empty()) {
    // The parts do not overlap: the first whose last sample is at or after `t`.
    const auto it = std::partition_point(parts_.begin(), parts_.end(), [t](const Part& p) {
      return p.view->time(p.view->size() - 1) < t;
    });
    return it == parts_.end() ? samples_ : it->first + it->view->lowerBound(t);
  }
  const IndexBlock* e = entries();
  const IndexBlock* b = std::lower_bound(
      e, e + blocks_, t, [](const IndexBlock& x, std::int64_t v) { return x.lastTime < v; });
  if (b == e + blocks_) return samples_;
  const std::size_t first = static_cast<std::size_t>(b - e) << L::kBlockShift;
  if (b->firstTime >= t) return first;
  std::size_t lo = 0, hi = b->count;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (time(first + mid) < t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return std::min(first + lo, samples_);
}

const IndexChange& IndexView::changeAt(std::size_t i) const {
  if (!parts_.empty()) {
    const Part& p = partOfSample(i);
    return p.view->changeAt(i - p.first);
  }
  const std::size_t b = i >> L::kBlockShift;
  const auto j = static_cast<std::uint32_t>(i & (L::kBlockSamples - 1));
  const auto* ch = reinterpret_cast<const IndexChange*>(blockArea(b, L::kChangesAt));
  const IndexChange* c = std::upper_bound(
      ch, ch + block(b).changes, j,
      [](std::uint32_t v, const IndexChange& x) { return v < (x.index & kIndexMask); });
  return c == ch ? *ch : *std::prev(c);
}

std::int64_t IndexView::shiftAt(std::size_t i) const {
  if (!parts_.empty()) {
    const Part& p = partOfSample(i);
    return p.view->shiftAt(i - p.first);
  }
  // A damaged segment number gives no shift, never a read outside.
  const std::uint16_t s = changeAt(i).segment;
  return s == 0 || s > shifts_.size() ? 0 : shifts_[s - 1u];
}

std::size_t IndexView::segments() const {
  if (parts_.empty()) return shifts_.size();
  std::size_t n = 0;
  for (const Part& p : parts_)
    n += p.view->segments();
  return n;
}

std::int16_t IndexView::numberAt(std::size_t i) const {
  if (!parts_.empty()) {
    const Part& p = partOfSample(i);
    return p.view->numberAt(i - p.first);
  }
  const IndexChange& c = changeAt(i);
  const auto j = static_cast<std::uint32_t>(i & (L::kBlockSamples - 1));
  // Unsigned arithmetic: a damaged change gives a wrong number, never an overflow.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(c.number) +
                                   static_cast<std::uint16_t>(j - (c.index & kIndexMask)));
}

const IndexGroup& IndexView::groupIn(std::size_t b, int level, std::size_t g) const {
  if (!parts_.empty()) {
    const Part& p = partOfBlock(b);
    return p.view->groupIn(b - p.firstBlock, level, g);
  }
  const int within = L::kBlockShift - L::kFirstShift - level;
  return group(level, (b << within) + g);
}

const IndexGroup& IndexView::group(int level, std::size_t g) const {
  const int within = L::kBlockShift - L::kFirstShift - level;  // groups of a block: 1 << within
  const std::size_t b = g >> within;
  const std::size_t k = g & ((std::size_t{1} << within) - 1);
  if (level >= L::kChunkLevels) {
    return reinterpret_cast<const IndexGroup*>(
        blockArea(b, L::kWidePageAt))[L::levelStart(level) + k];
  }
  const std::size_t perChunk = std::size_t{64} >> level;
  const char* page =
      blockArea(b, L::kChunksAt + (k / perChunk) * L::kChunkBytes + L::kChunkValuesBytes);
  return reinterpret_cast<const IndexGroup*>(page)[L::levelStart(level) + k % perChunk];
}

// ---- writing -------------------------------------------------------------------------------

namespace {

// Where the writer keeps level `level`'s groups of a block: each level whole, one after another.
constexpr std::size_t memoryStart(int level) {
  std::size_t at = 0;
  for (int k = 0; k < level; ++k)
    at += L::kBlockSamples >> (L::kFirstShift + k);
  return at;
}

}  // namespace

struct IndexWriter::Block {
  std::size_t number = 0;
  std::size_t count = 0;
  std::vector<std::uint16_t> values = std::vector<std::uint16_t>(L::kBlockSamples * L::kStride);
  // Every level's groups one after the other (level k from memoryStart(k)).
  std::vector<IndexGroup> groups = std::vector<IndexGroup>(memoryStart(L::kBlockLevels));
  std::array<std::size_t, L::kBlockLevels> done{};  // whole groups computed, per level
  std::array<std::size_t, L::kBlockLevels> groupsPut{};
  std::vector<IndexRun> runs;
  std::vector<IndexException> exceptions;
  std::vector<IndexChange> changes;
  std::size_t valuesPut = 0, runsPut = 0, exceptionsPut = 0, changesPut = 0;

  void reset(std::size_t n) {
    number = n;
    count = valuesPut = runsPut = exceptionsPut = changesPut = 0;
    done.fill(0);
    groupsPut.fill(0);
    runs.clear();
    exceptions.clear();
    changes.clear();
  }
};

IndexWriter::IndexWriter() : block_(std::make_unique<Block>()) {}
IndexWriter::~IndexWriter() = default;

bool IndexWriter::startFile(int fd) {
  fd_ = fd;
  view_ = nullptr;
  // A file cut to nothing is written back whole when it is closed (ext4 takes it for a file
  // replaced in place), some 80 ms for a day's index: a new file is left as it is.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_size != 0 && ::ftruncate(fd, 0) != 0)) return false;
  fileSize_ = 0;
  samples_ = 0;
  channels_ = 0;
  hasOffset_ = false;
  counts_ = {};
  entries_.clear();
  entriesPut_ = 0;
  block_->reset(0);
  lastNumber_ = -1;
  warningsPut_ = kNoWarningsPut;
  return true;
}

void IndexWriter::startAfter(IndexView& view) {
  fd_ = -1;
  view_ = &view;
  samples_ = view.size();
  channels_ = view.channels();
  hasOffset_ = view.hasOffset();
  counts_ = view.counts();
  // The warnings' area as the view has it.
  warningsPut_ = view.base_ != nullptr ? std::min(counts_.warnings.size(), L::kWarnings) : 0;
  warningsHash_ = view.base_ != nullptr ? warningsHashOf(view.base_ + L::kWarningsAt) : 0;
  if (view.size() == 0) warningsPut_ = kNoWarningsPut;
  entries_.assign(view.entries(), view.entries() + view.blocks());
  Header h;
  std::memcpy(&h, view.base_, sizeof h);
  lastNumber_ = samples_ > 0 ? static_cast<std::int16_t>(h.lastNumber) : -1;
  shifts_ = view.shifts_;
  shiftsPut_ = shifts_.size();
  if (samples_ > 0) {
    lastTime_ = view.time(samples_ - 1);
    lastRecorded_ = lastTime_ - view.shiftAt(samples_ - 1);
    lastStep_ = samples_ > 1 ? lastTime_ - view.time(samples_ - 2) : 0;
  }
  Block& k = *block_;
  if (samples_ == 0 || view.block(view.blocks() - 1).count == L::kBlockSamples) {
    k.reset(view.blocks());
    entriesPut_ = view.blocks();
    return;
  }
  // The last block goes on: its samples again in the buffer, as put.
  const std::size_t b = view.blocks() - 1;
  const IndexBlock& e = view.block(b);
  k.reset(b);
  entriesPut_ = b;
  k.count = k.valuesPut = e.count;
  for (std::size_t j = 0; j < e.count; j += L::kChunkSamples)
    std::memcpy(k.values.data() + j * L::kStride, view.values((b << L::kBlockShift) + j),
                std::min(L::kChunkSamples, e.count - j) * L::kStride * 2);
  const auto* runs = reinterpret_cast<const IndexRun*>(view.blockArea(b, L::kRunsAt));
  k.runs.assign(runs, runs + e.runs);
  const auto* ex = reinterpret_cast<const IndexException*>(view.blockArea(b, L::kExceptionsAt));
  k.exceptions.assign(ex, ex + e.exceptions);
  const auto* ch = reinterpret_cast<const IndexChange*>(view.blockArea(b, L::kChangesAt));
  k.changes.assign(ch, ch + e.changes);
  k.runsPut = k.runs.size();
  k.exceptionsPut = k.exceptions.size();
  k.changesPut = k.changes.size();
  sealGroups();
  k.groupsPut = k.done;
}

bool IndexWriter::continueFile(int fd, IndexView& view) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  startAfter(view);
  view_ = nullptr;
  fd_ = fd;
  fileSize_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

int IndexWriter::put(std::uint64_t at, const void* bytes, std::size_t n) {
  if (n == 0) return 0;
  if (view_ != nullptr) {
    std::memcpy(view_->base_ + at, bytes, n);
    return 0;
  }
  const auto* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    p += w;
    n -= static_cast<std::size_t>(w);
    at += static_cast<std::uint64_t>(w);
  }
  return 0;
}

bool IndexWriter::add(std::int64_t recorded, const RecordedSample& sample,
                      const std::uint16_t* quarters, int channels) {
  // A time that goes back: the samples from it on stand after the last one, a step later (at
  // least a second, at most an hour).
  const bool segmentStart = goesBack(recorded);
  if (segmentStart && !segmentRoom()) return false;
  const std::int64_t shift =
      segmentStart ? lastTime_ + std::clamp<std::int64_t>(lastStep_, 100, 360000) - recorded
                   : (shifts_.empty() ? 0 : shifts_.back());
  const std::int64_t time = recorded + shift;
  Block* k = block_.get();
  if (k->count == L::kBlockSamples) {
    if (k->number + 1 >= L::kMostBlocks) return false;
    if (view_ != nullptr && k->number + 1 >= view_->capacityBlocks_) return false;
    if (putBlock(k->number) != 0) return false;
    entriesPut_ = k->number + 1;
    k->reset(k->number + 1);
  }
  if (view_ != nullptr && k->number >= view_->capacityBlocks_) return false;
  const std::size_t j = k->count;
  if (j == 0) {
    IndexBlock e{};
    e.firstTime = e.lastTime = time;
    emptyGroup(e.whole);
    entries_.push_back(e);
  }
  IndexBlock& e = entries_.back();
  std::uint16_t* v = k->values.data() + j * L::kStride;
  std::copy_n(quarters, L::kStride, v);
  // The time: on its run's step, an exception close to it, or a new run.
  const auto index = static_cast<std::uint32_t>(j);
  bool newRun = k->runs.empty();
  if (!newRun) {
    IndexRun& r = k->runs.back();
    const std::int64_t steps = static_cast<std::int64_t>(index - r.first);
    if (steps == 1) {
      const std::int64_t d = time - r.time;
      if (d >= 0 && d <= std::numeric_limits<std::int32_t>::max())
        r.step = static_cast<std::int32_t>(d);
      else
        newRun = true;
    } else {
      const std::int64_t off = time - (r.time + steps * r.step);
      if (off != 0) {
        if (off >= -std::int64_t{r.step} && off <= std::int64_t{r.step})
          k->exceptions.push_back({index, static_cast<std::int32_t>(off)});
        else
          newRun = true;
      }
    }
  }
  if (newRun) k->runs.push_back({index, 0, time});
  if (segmentStart) shifts_.push_back(shift);
  const auto segment = static_cast<std::uint16_t>(shifts_.size());
  const bool runStart = samples_ == 0 || sample.number != lastNumber_ + 1;
  if (j == 0 || runStart || k->changes.back().offsetMinutes != sample.offsetMinutes ||
      k->changes.back().pass != sample.pass || k->changes.back().segment != segment)
    k->changes.push_back({index | (runStart ? kRunStart : 0), sample.offsetMinutes, sample.pass,
                          sample.number, segment});
  e.firstTime = std::min(e.firstTime, time);
  e.lastTime = std::max(e.lastTime, time);
  e.count = static_cast<std::uint32_t>(j + 1);
  ++k->count;
  lastStep_ = samples_ > 0 ? time - lastTime_ : 0;
  ++samples_;
  lastNumber_ = sample.number;
  lastTime_ = time;
  lastRecorded_ = recorded;
  hasOffset_ = hasOffset_ || sample.hasOffset;
  channels_ = std::max(channels_, channels);
  return true;
}

bool IndexWriter::addLine(std::string_view line) {
  ++counts_.lines;
  RecordedLine read;
  LineVerdict verdict = line.size() > kLongestRecordingLine ? LineVerdict::of(LineFault::TooLong)
                                                            : readRecordLine(line, read);
  const bool back = verdict.ok() && goesBack(read.sample.utcHundredths);
  if (back && !segmentRoom()) verdict = LineVerdict::of(LineFault::TimeBack);
  if (!verdict.ok()) {
    ++counts_.skipped;
    if (counts_.warnings.size() < L::kWarnings)
      counts_.warnings.push_back(skippedLineMessage(counts_.lines, verdict));
    return true;
  }
  if (back && counts_.warnings.size() < L::kWarnings)
    counts_.warnings.push_back(newSegmentMessage(counts_.lines));
  return add(read.sample.utcHundredths, read.sample, read.quarters.data(), read.channels);
}

bool IndexWriter::addRead(const RecordedLine& read) {
  ++counts_.lines;
  // As addLine: a time that goes back starts a segment, or is skipped without room for one.
  const bool back = goesBack(read.sample.utcHundredths);
  if (back && !segmentRoom()) {
    ++counts_.skipped;
    if (counts_.warnings.size() < L::kWarnings)
      counts_.warnings.push_back(
          skippedLineMessage(counts_.lines, LineVerdict::of(LineFault::TimeBack)));
    return true;
  }
  if (back && counts_.warnings.size() < L::kWarnings)
    counts_.warnings.push_back(newSegmentMessage(counts_.lines));
  return add(read.sample.utcHundredths, read.sample, read.quarters.data(), read.channels);
}

void IndexWriter::sealGroups() {
  Block& k = *block_;
  for (int level = 0; level < L::kBlockLevels; ++level) {
    const std::size_t whole = k.count >> (L::kFirstShift + level);
    IndexGroup* out = k.groups.data() + memoryStart(level);
    for (std::size_t g = k.done[static_cast<std::size_t>(level)]; g < whole; ++g) {
      IndexGroup& x = out[g];
      if (level == 0) {
        x = extremesOf(k.values.data() + (g << L::kFirstShift) * L::kStride,
                       std::size_t{1} << L::kFirstShift);
      } else {
        emptyGroup(x);
        const IndexGroup* below = k.groups.data() + memoryStart(level - 1);
        mergeGroup(x, below[2 * g]);
        mergeGroup(x, below[2 * g + 1]);
      }
    }
    k.done[static_cast<std::size_t>(level)] = whole;
  }
}

IndexGroup IndexWriter::wholeOfBlock() const {
  // The widest groups sealed that fit one after the other (at most one of each level), then the
  // samples after the last group of 16.
  const Block& k = *block_;
  IndexGroup whole;
  emptyGroup(whole);
  std::size_t covered = 0;
  for (int level = L::kBlockLevels; level-- > 0;) {
    const std::size_t size = std::size_t{1} << (L::kFirstShift + level);
    const std::size_t g = covered / size;
    if (covered + size <= k.count && g < k.done[static_cast<std::size_t>(level)]) {
      mergeGroup(whole, k.groups[memoryStart(level) + g]);
      covered += size;
    }
  }
  mergeGroup(whole, extremesOf(k.values.data() + covered * L::kStride, k.count - covered));
  return whole;
}

int IndexWriter::putBlock(std::size_t b) {
  Block& k = *block_;
  sealGroups();
  if (view_ == nullptr && fileSize_ < L::fileBytes(b + 1)) {
    if (::ftruncate(fd_, static_cast<off_t>(L::fileBytes(b + 1))) != 0) return errno;
    fileSize_ = L::fileBytes(b + 1);
  }
  const std::uint64_t at = L::kBlocksAt + std::uint64_t{b} * L::kBlockBytes;
  int r = 0;
  // The values, chunk by chunk.
  for (std::size_t from = k.valuesPut; r == 0 && from < k.count;) {
    const std::size_t chunk = from >> L::kChunkShift;
    const std::size_t to = std::min(k.count, (chunk + 1) << L::kChunkShift);
    r = put(at + L::kChunksAt + chunk * L::kChunkBytes +
                (from & (L::kChunkSamples - 1)) * L::kStride * 2,
            k.values.data() + from * L::kStride, (to - from) * L::kStride * 2);
    from = to;
  }
  // The pages of groups that have new ones, each put whole.
  std::size_t firstChunk = L::kChunks, lastChunk = 0;
  bool wide = false;
  for (int level = 0; level < L::kBlockLevels; ++level) {
    const auto l = static_cast<std::size_t>(level);
    if (k.done[l] == k.groupsPut[l]) continue;
    if (level >= L::kChunkLevels) {
      wide = true;
      continue;
    }
    const std::size_t perChunk = std::size_t{64} >> level;
    firstChunk = std::min(firstChunk, k.groupsPut[l] / perChunk);
    lastChunk = std::max(lastChunk, (k.done[l] - 1) / perChunk);
  }
  std::array<IndexGroup, L::kPage / sizeof(IndexGroup)> page;
  const auto compose = [&](int fromLevel, int toLevel, std::size_t chunk) {
    for (IndexGroup& g : page)
      emptyGroup(g);
    for (int level = fromLevel; level < toLevel; ++level) {
      const auto l = static_cast<std::size_t>(level);
      const std::size_t count = level < L::kChunkLevels
                                    ? std::size_t{64} >> level
                                    : std::size_t{64} >> (level - L::kChunkLevels);
      for (std::size_t g = 0; g < count; ++g) {
        const std::size_t group = chunk * count + g;
        if (group < k.done[l])
          page[L::levelStart(level) + g] = k.groups[memoryStart(level) + group];
      }
    }
  };
  for (std::size_t chunk = firstChunk; r == 0 && chunk <= lastChunk; ++chunk) {
    compose(0, L::kChunkLevels, chunk);
    r = put(at + L::kChunksAt + chunk * L::kChunkBytes + L::kChunkValuesBytes, page.data(),
            sizeof page);
  }
  if (r == 0 && wide) {
    compose(L::kChunkLevels, L::kBlockLevels, 0);
    r = put(at + L::kWidePageAt, page.data(), sizeof page);
  }
  // The last run's step may have been set since it was put.
  const std::size_t run = k.runsPut > 0 ? k.runsPut - 1 : 0;
  if (r == 0)
    r = put(at + L::kRunsAt + run * sizeof(IndexRun), k.runs.data() + run,
            (k.runs.size() - run) * sizeof(IndexRun));
  if (r == 0)
    r = put(at + L::kExceptionsAt + k.exceptionsPut * sizeof(IndexException),
            k.exceptions.data() + k.exceptionsPut,
            (k.exceptions.size() - k.exceptionsPut) * sizeof(IndexException));
  if (r == 0)
    r = put(at + L::kChangesAt + k.changesPut * sizeof(IndexChange),
            k.changes.data() + k.changesPut,
            (k.changes.size() - k.changesPut) * sizeof(IndexChange));
  // Its entry after its data.
  if (r == 0 && b < entries_.size()) {
    IndexBlock& e = entries_[b];
    e.whole = wholeOfBlock();
    e.runs = static_cast<std::uint32_t>(k.runs.size());
    e.exceptions = static_cast<std::uint32_t>(k.exceptions.size());
    e.changes = static_cast<std::uint32_t>(k.changes.size());
    e.step = k.runs.size() == 1 ? k.runs.front().step : 0;
    r = put(L::kDirectoryAt + b * L::kEntryBytes, &entries_[b], sizeof(IndexBlock));
  }
  if (r != 0) return r;
  k.valuesPut = k.count;
  k.groupsPut = k.done;
  k.runsPut = k.runs.size();
  k.exceptionsPut = k.exceptions.size();
  k.changesPut = k.changes.size();
  return 0;
}

int IndexWriter::commit(const IndexFingerprint& fingerprint) {
  if (samples_ > 0) {
    // Entries of blocks put whole before the current one (a view started after them has them).
    for (; entriesPut_ < block_->number && entriesPut_ < entries_.size(); ++entriesPut_) {
      if (const int r = put(L::kDirectoryAt + entriesPut_ * L::kEntryBytes, &entries_[entriesPut_],
                            sizeof(IndexBlock));
          r != 0)
        return r;
    }
    if (const int r = putBlock(block_->number); r != 0) return r;
  } else if (view_ == nullptr && fileSize_ < L::kBlocksAt) {
    if (::ftruncate(fd_, static_cast<off_t>(L::kBlocksAt)) != 0) return errno;
    fileSize_ = L::kBlocksAt;
  }
  // The warnings' area only when it has changed: most commits add none.
  const std::size_t kept = std::min(counts_.warnings.size(), L::kWarnings);
  if (kept != warningsPut_) {
    std::vector<char> warnings(L::kWarnings * L::kWarningSlot, 0);
    for (std::size_t k = 0; k < kept; ++k) {
      const std::string& w = counts_.warnings[k];
      const auto n = static_cast<std::uint16_t>(std::min(w.size(), L::kWarningSlot - 2));
      std::memcpy(warnings.data() + k * L::kWarningSlot, &n, 2);
      std::memcpy(warnings.data() + k * L::kWarningSlot + 2, w.data(), n);
    }
    if (const int r = put(L::kWarningsAt, warnings.data(), warnings.size()); r != 0) return r;
    warningsHash_ = warningsHashOf(warnings.data());
    warningsPut_ = kept;
  }
  if (shifts_.size() != shiftsPut_) {
    if (const int r = put(L::kSegmentsAt, shifts_.data(), shifts_.size() * 8); r != 0) return r;
    shiftsPut_ = shifts_.size();
  }
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kVersion;
  h.blockShift = L::kBlockShift;
  h.stride = L::kStride;
  h.channels = static_cast<std::uint32_t>(channels_);
  h.samples = samples_;
  h.blocks = static_cast<std::uint32_t>(entries_.size());
  h.flags = hasOffset_ ? 1 : 0;
  h.lines = counts_.lines;
  h.skipped = counts_.skipped;
  h.warnings = static_cast<std::uint32_t>(kept);
  h.lastNumber = lastNumber_;
  h.covered = fingerprint.covered;
  h.firstHash = fingerprint.firstHash;
  h.lastHash = fingerprint.lastHash;
  h.segments = static_cast<std::uint32_t>(shifts_.size());
  h.checksum = checksumOf(h, warningsHash_, shifts_.data());
  if (const int r = put(0, &h, sizeof h); r != 0) return r;
  if (view_ != nullptr) {
    view_->samples_ = samples_;
    view_->blocks_ = entries_.size();
    view_->channels_ = channels_;
    view_->hasOffset_ = hasOffset_;
    view_->fingerprint_ = fingerprint;
    view_->counts_ = counts_;
    view_->shifts_ = shifts_;
  }
  return 0;
}

}  // namespace app
