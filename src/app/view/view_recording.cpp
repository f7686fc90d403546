// Loading a recording for the viewer: its index mapped when it matches the file, else built from
// the file read in parallel chunks, each line read as the recording's format reads it
// (app/recording/recording_format.h), damaged lines skipped and named.
#include "app/view/view_recording.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>
#include <utility>

#include "app/common/read_file.h"
#include "app/recording/recording_format.h"
#include "app/recording/recording_index_build.h"

namespace app::view {

namespace {

constexpr int kValueColumns = kRecordValueColumns;

// Closes the descriptor on every way out; a copy would close it a second time, so hand on fd
// itself.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string fileError(const std::string& path, int code) {
  return "Aufzeichnung " + path + " lässt sich nicht lesen: " + fileErrorText(code);
}

// The progress of the file `path` as addLinesOfFile reports it.
std::function<void(double)> progressOf(const LoadOptions& options, const std::string& path) {
  if (!options.progress) return {};
  return [&options, &path](double part) { options.progress(path, part); };
}

// The end of the last whole line in [from, size): just after its line end, or `from`.
std::uint64_t lastLineEnd(int fd, std::uint64_t from, std::uint64_t size) {
  char block[4096];
  for (std::uint64_t end = size; end > from;) {
    const std::uint64_t begin = std::max(from, end >= sizeof block ? end - sizeof block : 0);
    const auto n = static_cast<std::size_t>(end - begin);
    if (::pread(fd, block, n, static_cast<off_t>(begin)) != static_cast<ssize_t>(n)) return from;
    for (std::size_t i = n; i > 0; --i) {
      if (block[i - 1] == '\n') return begin + i;
    }
    end = begin;
  }
  return from;
}

// The room in blocks for the samples of `bytes` of lines (the shortest line has 36 bytes).
std::size_t blocksFor(std::uint64_t bytes) {
  return static_cast<std::size_t>(bytes / 36 / index_layout::kBlockSamples) + 2;
}

// Room for lines that come while the recording is viewed.
constexpr std::size_t kRoomBlocks = 8;

// Builds the index file beside the recording for its whole lines [headerEnd, end), named
// `indexPath` once it is whole. 0, or the errno value of what failed.
int buildIndexFile(int fd, const std::string& path, const std::string& indexPath,
                   std::uint64_t headerEnd, std::uint64_t end, const LoadOptions& options,
                   unsigned threads, std::string& error, bool& failedToRead) {
  const std::string temporary = indexPath + "." + std::to_string(::getpid()) + ".neu";
  Fd out;
  out.fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out.fd < 0) return errno;
  IndexWriter w;
  int failure = 0;
  std::uint64_t taken = headerEnd;
  IndexFingerprint fp;
  if (!w.startFile(out.fd)) {
    failure = errno;
  } else {
    w.counts().lines = 1;
    if (!addLinesOfFile(fd, w, headerEnd, end, false, threads, path, progressOf(options, path),
                        taken, error, kLinesPieceBytes, options.stop)) {
      failedToRead = true;
      failure = EIO;
    } else if (w.size() == 0) {
      failure = ENODATA;  // no sample: nothing worth keeping
    } else if (!fingerprintOf(fd, taken, fp)) {
      failure = EIO;
    } else {
      failure = w.commit(fp);
    }
  }
  if (failure == 0 && ::rename(temporary.c_str(), indexPath.c_str()) != 0) failure = errno;
  if (failure != 0) ::unlink(temporary.c_str());
  return failure;
}

// Appends the whole lines [from, end) to the index file that `view` maps (when no other viewer
// does so at the moment), so the next view finds them in it; then maps it again.
void extendIndexFile(int fd, const std::string& path, const std::string& indexPath,
                     std::uint64_t from, std::uint64_t end, unsigned threads, IndexView& view,
                     std::size_t room, const std::atomic<bool>* stop) {
  Fd out;
  out.fd = ::open(indexPath.c_str(), O_RDWR | O_CLOEXEC);
  if (out.fd < 0 || ::flock(out.fd, LOCK_EX | LOCK_NB) != 0) return;
  IndexWriter w;
  if (!w.continueFile(out.fd, view)) return;
  std::uint64_t taken = from;
  std::string error;
  IndexFingerprint fp;
  if (!addLinesOfFile(fd, w, from, end, false, threads, path, {}, taken, error, kLinesPieceBytes,
                      stop) ||
      !fingerprintOf(fd, taken, fp) || w.commit(fp) != 0)
    return;  // the header still names what it held before
  std::string why;
  view.openFile(indexPath, room, why);
}

// Maps the index beside the recording that matches its first whole lines, building or
// extending it where it must; false (with `note` saying why, when it is worth saying) for a
// view that reads the lines into memory.
bool mapIndex(int fd, const std::string& path, std::uint64_t headerEnd, std::uint64_t size,
              const LoadOptions& options, unsigned threads, IndexView& view, std::string& note,
              std::string& error, bool& failedToRead) {
  const std::string indexPath = indexPathOf(path);
  const std::uint64_t end = lastLineEnd(fd, headerEnd, size);
  const std::size_t room = blocksFor(size - headerEnd) / 16 + kRoomBlocks;
  std::string why;
  if (view.openFile(indexPath, room + blocksFor(size - headerEnd), why)) {
    const IndexFingerprint& fp = view.fingerprint();
    IndexFingerprint now;
    if (fp.covered >= headerEnd && fp.covered <= size && fingerprintOf(fd, fp.covered, now) &&
        now == fp) {
      // Lines appended since: into the file too when there are many.
      if (end - fp.covered >= kParallelLinesFrom)
        extendIndexFile(fd, path, indexPath, fp.covered, end, threads, view, room, options.stop);
      return view.isOpen();
    }
  }
  if (end <= headerEnd) return false;
  const int failure =
      buildIndexFile(fd, path, indexPath, headerEnd, end, options, threads, error, failedToRead);
  if (failedToRead) return false;
  if (failure == ENODATA) return false;
  if (failure != 0) {
    note = "Index " + indexPath + " nicht angelegt (" + fileErrorText(failure) +
           "), diese Ansicht hält die Aufzeichnung im Speicher";
    return false;
  }
  if (!view.openFile(indexPath, room, why)) {
    note = "Index " + indexPath + " nicht lesbar (" + why +
           "), diese Ansicht hält die Aufzeichnung im Speicher";
    return false;
  }
  return true;
}

void takeCounts(ViewRecording& rec) {
  rec.index->refresh();
  const IndexCounts& c = rec.index->counts();
  rec.lines = static_cast<std::size_t>(c.lines);
  rec.skipped = static_cast<std::size_t>(c.skipped);
  rec.warnings = c.warnings;
  rec.channels = rec.index->channels();
  rec.hasOffset = rec.index->hasOffset();
}

}  // namespace

ViewRecording::ViewRecording() = default;
ViewRecording::ViewRecording(ViewRecording&&) noexcept = default;
ViewRecording& ViewRecording::operator=(ViewRecording&&) noexcept = default;
ViewRecording::~ViewRecording() = default;

std::chrono::milliseconds progressAfter() {
  const char* after = std::getenv("ORVENKA_PROGRESS_AFTER_MS");
  if (after && *after >= '0' && *after <= '9')
    return std::chrono::milliseconds(std::strtol(after, nullptr, 10));
  return std::chrono::seconds(1);
}

std::string progressText(const std::string& path, double part) {
  char text[16];
  std::snprintf(text, sizeof text, ": %3d %%", static_cast<int>(part * 100));
  return "Index für " + path + text;
}

std::function<void(const std::string&, double)> progressOnTerminal() {
  if (::isatty(STDERR_FILENO) != 1) return {};
  const auto start = std::chrono::steady_clock::now();
  const auto after = progressAfter();
  auto shown = std::make_shared<std::string>();
  return [start, after, shown](const std::string& path, double part) {
    if (std::chrono::steady_clock::now() - start < after) return;
    const std::string text = progressText(path, part);
    if (text == *shown) return;
    *shown = text;
    const std::string line = "\rorvenka: " + text + (part >= 1.0 ? "\n" : "");
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) return;
  };
}

double voltsOf(std::uint16_t quarters) {
  return (quarters * 0.25) / 1023.0 * 5.0;
}

namespace {

// Copies what `fd` reads to its end into `copy`; 0 or the errno (ECANCELED once `stop` is set).
int copyStream(int fd, UnnamedFile& copy, const std::atomic<bool>* stop) {
  if (const int code = copy.create(); code != 0) return code;
  std::vector<char> block(65536);
  for (;;) {
    if (stop) {
      // A pipe's writer may take its time: the stop is looked at while it is waited for.
      if (stop->load(std::memory_order_relaxed)) return ECANCELED;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) == 0) continue;
    }
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return copy.flush();
    if (const int code = copy.append(std::string_view(block.data(), static_cast<std::size_t>(n)));
        code != 0)
      return code;
  }
}

// The pieces of [0, rec.bytesTaken) kept to see them written over: the first and the last
// 4 KiB and 14 of 256 bytes spread between.
constexpr std::size_t kEndPiece = 4096;
constexpr std::size_t kMiddlePiece = 256;
constexpr int kMiddlePieces = 14;

bool readPiece(int fd, std::uint64_t at, std::size_t length, std::string& bytes) {
  bytes.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Where the pieces of the first `taken` bytes lie, and how long each is.
std::vector<std::pair<std::uint64_t, std::size_t>> pieceRanges(std::uint64_t taken) {
  std::vector<std::pair<std::uint64_t, std::size_t>> ranges;
  const auto add = [&](std::uint64_t at, std::size_t length) {
    if (at >= taken) return;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, taken - at));
    ranges.emplace_back(at, length);
  };
  add(0, kEndPiece);
  for (int k = 1; k <= kMiddlePieces; ++k)
    add(taken / (kMiddlePieces + 1) * static_cast<std::uint64_t>(k), kMiddlePiece);
  add(taken > kEndPiece ? taken - kEndPiece : 0, kEndPiece);
  return ranges;
}

void keepReadPieces(int fd, ViewRecording& rec) {
  rec.readPieces.clear();
  for (const auto& [at, length] : pieceRanges(rec.bytesTaken)) {
    std::string bytes;
    if (readPiece(fd, at, length, bytes)) rec.readPieces.emplace_back(at, std::move(bytes));
  }
}

// Whether the part of the file read so far reads as it did.
bool readPiecesHold(int fd, const ViewRecording& rec) {
  std::string bytes;
  for (const auto& [at, kept] : rec.readPieces) {
    if (!readPiece(fd, at, kept.size(), bytes) || bytes != kept) return false;
  }
  return true;
}

}  // namespace

bool loadRecording(const std::string& path, ViewRecording& out, std::string& error,
                   bool takeUnfinished, unsigned threads) {
  LoadOptions options;
  options.takeUnfinished = takeUnfinished;
  options.threads = threads;
  return loadRecording(path, out, error, options);
}

bool loadRecording(const std::string& path, ViewRecording& out, std::string& error,
                   const LoadOptions& options) {
  out = ViewRecording{};
  out.path = path;
  Fd f;
  f.fd = openForReading(path);
  if (f.fd < 0) {
    error = fileError(path, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = fileError(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    // A pipe (--view <(...)) or a device reads once: its bytes go to a file without a name,
    // which is read as a recording file is. Nothing of it is followed.
    UnnamedFile copy;
    if (const int code = copyStream(f.fd, copy, options.stop); code != 0) {
      error = code == ECANCELED ? kLinesStopped : fileError(path, code);
      return false;
    }
    ::close(f.fd);
    f.fd = copy.release();
    if (::fstat(f.fd, &st) != 0) {
      error = fileError(path, errno);
      return false;
    }
    out.stream = true;
  }
  out.fileIdentity = static_cast<std::uint64_t>(st.st_ino);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The header first: without it the file is no recording.
  RangeLines first(f.fd, 0, size);
  std::string_view line;
  const RangeLines::Next next = first.next(line);
  if (next == RangeLines::Next::Failed) {
    error = fileError(path, first.error());
    return false;
  }
  if (next == RangeLines::Next::End) {
    error = path + ", " + emptyRecordingMessage();
    return false;
  }
  if (!isRecordHeader(line)) {
    error = path + ", " + noHeaderMessage();
    return false;
  }
  const std::uint64_t headerEnd = first.consumed();
  const unsigned threads = options.threads != 0
                               ? options.threads
                               : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  out.index = std::make_unique<IndexView>();
  out.more = std::make_unique<IndexWriter>();
  out.times = SampleTimes(out.index.get());
  bool failedToRead = false;
  std::uint64_t taken = headerEnd;
  if (options.keepIndex && !out.stream &&
      mapIndex(f.fd, path, headerEnd, size, options, threads, *out.index, out.indexNote, error,
               failedToRead)) {
    taken = out.index->fingerprint().covered;
    out.more->startAfter(*out.index);
  } else {
    if (failedToRead) return false;
    if (!out.index->openMemory(blocksFor(size - headerEnd) + kRoomBlocks)) {
      error = fileError(path, ENOMEM);
      return false;
    }
    out.more->startAfter(*out.index);
    out.more->counts().lines = 1;
  }
  if (!addLinesOfFile(f.fd, *out.more, taken, size, options.takeUnfinished, threads, path,
                      progressOf(options, path), taken, error, kLinesPieceBytes, options.stop))
    return false;
  out.more->commit({taken, 0, 0});
  out.bytesTaken = taken;
  takeCounts(out);
  if (out.size() == 0) {
    error = path + ", " + noSampleMessage(2);
    return false;
  }
  keepReadPieces(f.fd, out);
  out.files = {path};
  return true;
}

bool expandRecordingNames(const std::vector<std::string>& names, std::vector<std::string>& files,
                          std::string& error) {
  files.clear();
  for (const std::string& name : names) {
    if (name.find_first_of("*?[") == std::string::npos) {
      files.push_back(name);
      continue;
    }
    glob_t found{};
    const int r = ::glob(name.c_str(), GLOB_ERR, nullptr, &found);
    if (r != 0) {
      ::globfree(&found);
      error = "--view: keine Aufzeichnung passt zu " + name;
      return false;
    }
    for (std::size_t k = 0; k < found.gl_pathc; ++k)
      files.emplace_back(found.gl_pathv[k]);
    ::globfree(&found);
  }
  return true;
}

bool loadRecordings(const std::vector<std::string>& files, ViewRecording& out, std::string& error,
                    const LoadOptions& options,
                    const std::function<void(const ViewRecording&)>& each) {
  if (files.empty()) {
    error = "--view: keine Aufzeichnung";
    return false;
  }
  if (files.size() == 1) {
    if (!loadRecording(files.front(), out, error, options)) return false;
    if (each) each(out);
    return true;
  }
  std::vector<ViewRecording> parts(files.size());
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!loadRecording(files[k], parts[k], error, options)) return false;
    if (each) each(parts[k]);
  }
  std::stable_sort(parts.begin(), parts.end(), [](const ViewRecording& a, const ViewRecording& b) {
    return a.times.front() < b.times.front();
  });
  for (std::size_t k = 1; k < parts.size(); ++k) {
    if (parts[k].times.front() < parts[k - 1].times.back()) {
      error = "--view: die Zeiten von " + parts[k - 1].path + " und " + parts[k].path +
              " überschneiden sich";
      return false;
    }
  }
  ViewRecording& last = parts.back();
  out = ViewRecording{};
  out.path = last.path;
  out.bytesTaken = last.bytesTaken;
  out.fileIdentity = last.fileIdentity;
  out.readPieces = std::move(last.readPieces);
  out.stream = last.stream;
  out.more = std::move(last.more);  // it appends to the last part, which moves along
  std::vector<std::unique_ptr<IndexView>> views;
  for (ViewRecording& part : parts) {
    out.files.push_back(part.path);
    views.push_back(std::move(part.index));
  }
  out.index = std::make_unique<IndexView>();
  out.index->join(std::move(views));
  out.times = SampleTimes(out.index.get());
  takeCounts(out);
  return true;
}

void startInMemory(ViewRecording& rec, std::size_t blocks) {
  rec = ViewRecording{};
  rec.index = std::make_unique<IndexView>();
  rec.more = std::make_unique<IndexWriter>();
  rec.times = SampleTimes(rec.index.get());
  rec.index->openMemory(blocks);
  rec.more->startAfter(*rec.index);
  rec.more->counts().lines = 1;
}

bool addSample(ViewRecording& rec, std::int64_t t, const std::uint16_t* quarters, int channels) {
  RecordedSample s;
  s.hundredths = s.utcHundredths = t;
  s.number = static_cast<std::int16_t>(rec.more->size() % 32768);
  std::uint16_t all[kValueColumns];
  std::fill(std::begin(all), std::end(all), kNoValue);
  std::copy_n(quarters, channels, all);
  ++rec.more->counts().lines;
  return rec.more->add(t, s, all, channels);
}

void commitSamples(ViewRecording& rec) {
  rec.more->commit({});
  takeCounts(rec);
}

Growth takeNewLines(ViewRecording& rec, std::string& error) {
  if (rec.stream) return Growth::None;
  struct stat st {};
  if (::stat(rec.path.c_str(), &st) != 0) return Growth::None;  // moved away: keep what we have
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto readAgain = [&] {
    ViewRecording fresh;
    if (!loadRecordings(rec.files, fresh, error, LoadOptions{})) return Growth::Failed;
    rec = std::move(fresh);
    return Growth::Replaced;
  };
  if (!S_ISREG(st.st_mode)) {
    // What took its place (a FIFO, a device) is not read while the view waits on it.
    error = "Aufzeichnung " + rec.path + " ist keine Datei mehr";
    return Growth::Failed;
  }
  // An index cut under the view by another process: made anew from the lines.
  if (static_cast<std::uint64_t>(st.st_ino) != rec.fileIdentity || size < rec.bytesTaken ||
      (rec.index && rec.index->cut()))
    return readAgain();
  Fd f;
  f.fd = openForReading(rec.path);
  if (f.fd < 0) return Growth::None;
  if (!readPiecesHold(f.fd, rec)) return readAgain();
  if (size == rec.bytesTaken) return Growth::None;
  const std::size_t before = rec.size();
  std::uint64_t taken = rec.bytesTaken;
  // No room left for them in the map: the recording read again, with room.
  if (!addLinesOfFile(f.fd, *rec.more, rec.bytesTaken, size, false, 1, rec.path, {}, taken, error))
    return readAgain();
  rec.more->commit({taken, 0, 0});
  rec.bytesTaken = taken;
  takeCounts(rec);
  keepReadPieces(f.fd, rec);
  return rec.size() != before ? Growth::Appended : Growth::None;
}

}  // namespace app::view
