// The binary index beside a recording (run.csv -> run.index): every sample's quarter counts, its
// time as runs of regular steps with their exceptions, the UTC offsets, passes, runs and
// segments, and the min/max pyramid, in blocks at fixed places so that it is written by appending
// and read through mmap. The recording stays the master: the index holds a fingerprint of the bytes
// it was made from, and one that does not match, or that is cut, damaged or foreign, is never used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/recording/recording_format.h"

namespace app {

// The index's name beside the recording: run.csv -> run.index.
inline constexpr std::string_view kIndexSuffix = ".index";
std::string indexPathOf(std::string_view recordPath);

// The file's layout. Every area lies at a fixed place, so a block is appended where it goes and
// an area a block does not fill stays a hole of the file (it costs no disk). What one edge of a
// view's column reads lies together: a block's page of wide groups beside its runs, and each
// 1024 samples' values beside their page of narrow groups (a fault maps the pages around it).
//   0         the header (one page), the segments' shifts from 1 KiB on
//   4 KiB     the kept warnings: 10 slots of 1600 bytes
//   20 KiB    the directory: 65536 entries of 80 bytes, one per block
//   5140 KiB  the blocks of 65536 samples: the page of its groups of 1024 to 65536 samples, its
//             runs, exceptions and changes, then 64 chunks of 1024 samples: their values and
//             the page of their groups of 16 to 512 samples
namespace index_layout {
inline constexpr int kBlockShift = 16;
inline constexpr std::size_t kBlockSamples = std::size_t{1} << kBlockShift;
inline constexpr std::size_t kStride = 8;  // values a sample, kNotRecordedValue unused
inline constexpr int kFirstShift = 4;      // the pyramid's smallest groups: 16 samples
inline constexpr int kBlockLevels = kBlockShift - kFirstShift + 1;  // 16 ... 65536 samples
inline constexpr int kChunkShift = 10;                              // a chunk: 1024 samples
inline constexpr int kChunkLevels = kChunkShift - kFirstShift;      // 16 ... 512 in the chunk
inline constexpr std::size_t kChunkSamples = std::size_t{1} << kChunkShift;
inline constexpr std::size_t kChunks = kBlockSamples / kChunkSamples;
inline constexpr std::size_t kMostBlocks = 65536;
inline constexpr std::size_t kWarnings = 10;
inline constexpr std::size_t kWarningSlot = 1600;
inline constexpr std::size_t kPage = 4096;
inline constexpr std::size_t kHeaderBytes = kPage;
inline constexpr std::size_t kWarningsAt = kHeaderBytes;
// A time that goes back starts a segment: its samples stand on the axis after those before,
// shifted by a whole number of hundredths kept here (segment 0 is not shifted).
inline constexpr std::size_t kSegmentsAt = 1024;
inline constexpr std::size_t kMostSegments = (kHeaderBytes - kSegmentsAt) / 8;
inline constexpr std::size_t kDirectoryAt = 20480;
inline constexpr std::size_t kEntryBytes = 80;
inline constexpr std::size_t kBlocksAt = kDirectoryAt + kMostBlocks * kEntryBytes;
inline constexpr std::size_t kWidePageAt = 0;
inline constexpr std::size_t kRunsAt = kPage;
inline constexpr std::size_t kRunsBytes = kBlockSamples * 16;
inline constexpr std::size_t kExceptionsAt = kRunsAt + kRunsBytes;
inline constexpr std::size_t kExceptionsBytes = kBlockSamples * 8;
inline constexpr std::size_t kChangesAt = kExceptionsAt + kExceptionsBytes;
inline constexpr std::size_t kChangesBytes = kBlockSamples * 12;
inline constexpr std::size_t kChunksAt = kChangesAt + kChangesBytes;
inline constexpr std::size_t kChunkValuesBytes = kChunkSamples * kStride * 2;
inline constexpr std::size_t kChunkBytes = kChunkValuesBytes + kPage;
inline constexpr std::size_t kBlockBytes = kChunksAt + kChunks * kChunkBytes;
// The first group of level `level` within the pages of groups: a chunk's page holds levels 0 to
// kChunkLevels - 1 (64, 32, ... 2 groups), the block's wide page the levels above (64 ... 1).
constexpr std::size_t levelStart(int level) {
  std::size_t at = 0;
  for (int k = level < kChunkLevels ? 0 : kChunkLevels; k < level; ++k)
    at += std::size_t{64} >> (k < kChunkLevels ? k : k - kChunkLevels);
  return at;
}
// The file's size for `blocks` blocks.
constexpr std::uint64_t fileBytes(std::size_t blocks) {
  return kBlocksAt + std::uint64_t{blocks} * kBlockBytes;
}
static_assert(levelStart(kChunkLevels - 1) + 2 <= kPage / 32);
static_assert(levelStart(kBlockLevels - 1) + 1 <= kPage / 32);
}  // namespace index_layout

// The extremes of a group of samples per value column: min > max where it holds no value.
struct IndexGroup {
  std::uint16_t min[8];
  std::uint16_t max[8];
};
static_assert(sizeof(IndexGroup) == 32);

// A run of regular steps within a block: sample `first` (of the block) at `time`, each after it
// `step` later, unless an exception says otherwise.
struct IndexRun {
  std::uint32_t first;
  std::int32_t step;
  std::int64_t time;
};
// A sample `index` (of the block) whose time lies `delta` off its run's step.
struct IndexException {
  std::uint32_t index;
  std::int32_t delta;
};
// From sample `index & kIndexMask` (of the block) on, the UTC offset, the pass and the segment,
// and the Nr of that sample (the samples after it go on by one); a block's first entry is at its
// first sample.
// kRunStart: Nr does not go on by one from the sample before (a run of the recorder starts here,
// or a line between was skipped).
struct IndexChange {
  std::uint32_t index;
  std::int16_t offsetMinutes;
  std::int16_t pass;
  std::int16_t number;
  std::uint16_t segment;
};
static_assert(sizeof(IndexChange) * index_layout::kBlockSamples == index_layout::kChangesBytes);
inline constexpr std::uint32_t kIndexMask = 0x00FFFFFF;
inline constexpr std::uint32_t kRunStart = 0x80000000;

// A block's entry in the directory.
struct IndexBlock {
  std::int64_t firstTime;
  std::int64_t lastTime;
  std::uint32_t count;  // samples, kBlockSamples but in the last block
  std::uint32_t runs;
  std::uint32_t exceptions;
  std::uint32_t changes;
  // The step of its one run when it has no exception: its times without a look at its runs.
  std::int64_t step;
  std::uint64_t reserved;
  IndexGroup whole;  // the extremes of the whole block
};
static_assert(sizeof(IndexBlock) == index_layout::kEntryBytes);

// What the index was made from: the recording's first `covered` bytes (whole lines), known by a
// hash of their first 4 KiB and one of 14 pieces between and their last 4 KiB.
struct IndexFingerprint {
  std::uint64_t covered = 0;
  std::uint64_t firstHash = 0;
  std::uint64_t lastHash = 0;
  bool operator==(const IndexFingerprint&) const = default;
};
// The fingerprint of the first `covered` bytes of the open file `fd`; false when they cannot be
// read.
bool fingerprintOf(int fd, std::uint64_t covered, IndexFingerprint& out);
// The same for a writer that has just written the bytes up to `covered`: `tail` holds their
// last min(covered, 4 KiB) bytes, and `firstHash` the hash of the first 4 KiB once covered
// holds them (kept by the caller, 0 before), so that only the pieces between are read.
bool fingerprintOf(int fd, std::uint64_t covered, IndexFingerprint& out, std::string_view tail,
                   std::uint64_t& firstHash);

// Puts the checksum a writer gives the header and kept warnings at the start of `bytes` (an
// index file's first bytes, at least its header and warnings): for the fuzz target, whose
// changed headers then reach the checks behind the checksum. Nothing when `size` is too short.
void sealIndexHeader(char* bytes, std::size_t size);

// What the reading of the recording gave besides its samples: kept in the index, so that an
// index opened says what the loader would.
struct IndexCounts {
  std::uint64_t lines = 0;            // lines read, the header too
  std::uint64_t skipped = 0;          // damaged lines skipped
  std::vector<std::string> warnings;  // the first few skipped lines' messages
};

// An index in memory: a mapped file (read only, its own copy where it is appended to) or a
// region of this process alone; and the samples' accessors. Every count is checked against the
// region when it is opened; a damaged file's bytes can give wrong times and values but never a
// read outside it.
class IndexView {
 public:
  IndexView() = default;
  IndexView(const IndexView&) = delete;
  IndexView& operator=(const IndexView&) = delete;
  ~IndexView();

  // Maps the index file `path` with room for `roomBlocks` blocks more than it has. False with
  // `why` (German words) when it is missing, cut, damaged or foreign. One that holds no sample
  // yet (a recorder stopped before its first commit) opens with size() 0.
  bool openFile(const std::string& path, std::size_t roomBlocks, std::string& why);
  // An empty index in memory with room for `blocks` blocks. False when the memory is refused.
  bool openMemory(std::size_t blocks);
  // Joins `parts` (each open and holding samples, in the order of their times) into one
  // sequence: the samples of each part follow those of the part before, its blocks theirs.
  // Only the last part grows (refresh() after it did).
  void join(std::vector<std::unique_ptr<IndexView>> parts);
  bool isOpen() const { return base_ != nullptr || !parts_.empty(); }
  // The index that samples are appended to: this one, or the last of the parts it joins.
  IndexView& growing() { return parts_.empty() ? *this : *parts_.back().view; }
  // Takes the counts of the last part after it grew.
  void refresh();
  // How many files it joins (1 when it is one).
  std::size_t parts() const { return parts_.empty() ? 1 : parts_.size(); }
  // Whether the file it maps was cut by another process under it: the pages past the new end
  // read as zeros (a fault there is caught and an empty page put in its place), so the view
  // gives wrong pixels until it is made anew, never a crash.
  bool cut() const;

  const IndexFingerprint& fingerprint() const { return fingerprint_; }
  const IndexCounts& counts() const { return counts_; }
  std::size_t size() const { return samples_; }
  int channels() const { return channels_; }
  bool hasOffset() const { return hasOffset_; }
  std::size_t blocks() const { return blocks_; }
  const IndexBlock& block(std::size_t b) const {
    if (!parts_.empty()) {
      const Part& p = partOfBlock(b);
      return p.view->block(b - p.firstBlock);
    }
    return entries()[b];
  }
  // The first sample of block `b`, and the block of sample `i`.
  std::size_t blockStart(std::size_t b) const {
    if (!parts_.empty()) {
      const Part& p = partOfBlock(b);
      return p.first + ((b - p.firstBlock) << index_layout::kBlockShift);
    }
    return b << index_layout::kBlockShift;
  }
  std::size_t blockOf(std::size_t i) const {
    if (!parts_.empty()) {
      const Part& p = partOfSample(i);
      return p.firstBlock + ((i - p.first) >> index_layout::kBlockShift);
    }
    return i >> index_layout::kBlockShift;
  }
  // Room for this many blocks in the region.
  std::size_t capacityBlocks() const { return capacityBlocks_; }

  // Sample `i`'s time in hundredths (UTC where the recording gives offsets).
  std::int64_t time(std::size_t i) const;
  // The first sample at or after `t` (size() when none).
  std::size_t lowerBound(std::int64_t t) const;
  // Sample `i`'s kStride values.
  const std::uint16_t* values(std::size_t i) const {
    namespace L = index_layout;
    if (!parts_.empty()) {
      const Part& p = partOfSample(i);
      return p.view->values(i - p.first);
    }
    const std::size_t j = i & (L::kBlockSamples - 1);
    return reinterpret_cast<const std::uint16_t*>(
        blockArea(i >> L::kBlockShift, L::kChunksAt + (j >> L::kChunkShift) * L::kChunkBytes +
                                           (j & (L::kChunkSamples - 1)) * L::kStride * 2));
  }
  // The change in effect at sample `i` (its UTC offset and pass).
  const IndexChange& changeAt(std::size_t i) const;
  // Sample `i`'s Nr as its line has it.
  std::int16_t numberAt(std::size_t i) const;
  // What sample `i`'s segment adds to its recorded time on the axis (0 in the first segment):
  // time(i) - shiftAt(i) is the time its line has.
  std::int64_t shiftAt(std::size_t i) const;
  // The segments after the first, each starting where a time went back.
  std::size_t segments() const;
  // Block `b`'s changes, block(b).changes of them, in the order of their samples.
  const IndexChange* changesOf(std::size_t b) const {
    if (!parts_.empty()) {
      const Part& p = partOfBlock(b);
      return p.view->changesOf(b - p.firstBlock);
    }
    return reinterpret_cast<const IndexChange*>(blockArea(b, index_layout::kChangesAt));
  }
  // The pyramid's group `g` of level `level` (groups of 16 << level samples, level below
  // kBlockLevels); whole groups below size() only.
  const IndexGroup& group(int level, std::size_t g) const;
  // The group `g` of level `level` within block `b` (the block's groups from 0).
  const IndexGroup& groupIn(std::size_t b, int level, std::size_t g) const;

 private:
  friend class IndexWriter;
  const char* blockArea(std::size_t b, std::size_t area) const {
    return base_ + index_layout::kBlocksAt + b * index_layout::kBlockBytes + area;
  }
  char* blockArea(std::size_t b, std::size_t area) {
    return base_ + index_layout::kBlocksAt + b * index_layout::kBlockBytes + area;
  }
  const IndexBlock* entries() const {
    return reinterpret_cast<const IndexBlock*>(base_ + index_layout::kDirectoryAt);
  }
  bool readHeader(std::uint64_t fileSize, std::string& why);
  struct Part {
    std::unique_ptr<IndexView> view;
    std::size_t first = 0;       // its first sample in the joined sequence
    std::size_t firstBlock = 0;  // its first block
  };
  const Part& partOfSample(std::size_t i) const;
  const Part& partOfBlock(std::size_t b) const;
  void unmap();

  char* base_ = nullptr;
  std::size_t mapped_ = 0;  // bytes of the region
  int guard_ = -1;          // its slot among the guarded mappings, -1: none
  std::size_t capacityBlocks_ = 0;
  std::size_t samples_ = 0;
  std::size_t blocks_ = 0;
  int channels_ = 0;
  bool hasOffset_ = false;
  IndexFingerprint fingerprint_;
  IndexCounts counts_;
  std::vector<std::int64_t> shifts_;  // of segments 1 ... n
  std::vector<Part> parts_;           // the files it joins, none when it is one
};

// Writes an index by appending samples: into a file (pwrite, the recorder and the viewer's
// build) or into an IndexView's region (the viewer's own copy of what follows). A commit puts
// the data first and the header last, so a process killed at any moment leaves an index whose
// header counts only whole, written samples.
class IndexWriter {
 public:
  IndexWriter();
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // A new, empty index into the open file `fd` (emptied first).
  bool startFile(int fd);
  // Appends after what `view` holds, into its region.
  void startAfter(IndexView& view);
  // Appends after what `view` holds into the index file `fd` that it maps (the view itself does
  // not see what is appended: map the file again).
  bool continueFile(int fd, IndexView& view);
  // Adds one sample: its time as recorded, the line's place in time and run, and its values. A
  // time that goes back starts a segment, whose samples stand on the axis after the last
  // sample before it (one of its steps later). False when the index has no room for it
  // (kMostBlocks, or the region's room; a segment without room: see segmentRoom()).
  bool add(std::int64_t time, const RecordedSample& sample, const std::uint16_t* quarters,
           int channels);
  // Reads one line of a recording (without its line end) as the viewer's loader does and adds
  // its sample; a damaged line is counted and kept as a warning, one whose time goes back kept
  // as a warning too (it starts a segment). False when the index has no room for the sample.
  bool addLine(std::string_view line);
  // Adds the sample of a line already read without a fault (its time going back starts a
  // segment with a warning, as addLine does).
  bool addRead(const RecordedLine& read);
  std::size_t size() const { return samples_; }
  std::int64_t lastTime() const { return lastTime_; }
  // A sample recorded at `time` goes back from the one before: it starts a new segment.
  bool goesBack(std::int64_t time) const { return samples_ > 0 && time < lastRecorded_; }
  // Room for another segment (else a sample that goes back is skipped).
  bool segmentRoom() const { return shifts_.size() < index_layout::kMostSegments; }
  IndexCounts& counts() { return counts_; }
  // Puts what was added since the last commit, then the header with `fingerprint`. Returns 0 or
  // the errno value of a failed write (ENOSPC for a full disk). Into a view: its counts follow.
  int commit(const IndexFingerprint& fingerprint);

 private:
  int put(std::uint64_t at, const void* bytes, std::size_t n);
  int putBlock(std::size_t b);
  void sealGroups();
  // The extremes of the current block's samples, from its sealed groups.
  IndexGroup wholeOfBlock() const;

  int fd_ = -1;
  IndexView* view_ = nullptr;
  std::uint64_t fileSize_ = 0;
  std::size_t samples_ = 0;
  int channels_ = 0;
  bool hasOffset_ = false;
  IndexCounts counts_;
  std::vector<IndexBlock> entries_;  // every block's entry
  std::size_t entriesPut_ = 0;       // entries put whole before the current block's
  // The current (last) block, as it will be put.
  struct Block;
  std::unique_ptr<Block> block_;
  std::int16_t lastNumber_ = -1;
  std::int64_t lastTime_ = 0;      // on the axis
  std::int64_t lastRecorded_ = 0;  // as recorded
  std::int64_t lastStep_ = 0;      // between the last two samples on the axis
  std::vector<std::int64_t> shifts_;
  std::size_t shiftsPut_ = 0;
  // The warnings in the area put (kNoWarningsPut: none put yet), and the area's hash.
  static constexpr std::size_t kNoWarningsPut = static_cast<std::size_t>(-1);
  std::size_t warningsPut_ = kNoWarningsPut;
  std::uint64_t warningsHash_ = 0;
};

}  // namespace app
