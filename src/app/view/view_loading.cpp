// The recording loaded on a thread of its own while the display shows the index's progress: the
// display's calls all stay on the program's thread, the loading touches nothing but its data.
#include "app/view/view_loading.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/common/report_error.h"
#include "app/view/view_keys.h"
#include "app/view/view_recording.h"
#include "app/view/view_run.h"
#include "app/view/view_style.h"
#include "platform/cp437.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace app::view {

namespace {

// A look at the loading at least this often (hundredths), also without a key.
constexpr std::uint32_t kLoadingPause = 5;
// The longest wait for a loading told to stop (it stops before it adds its next 8 MiB of lines; a
// read that hangs on its device is not waited for without end).
constexpr auto kStopWait = std::chrono::seconds(10);

// The loading on its thread, and what it has said so far.
class Loading {
 public:
  Loading(const std::vector<std::string>& names, const std::string& optionsPath)
      : thread_([this, names, optionsPath] {
          const bool ok = openRecordings(
              names, optionsPath, data_,
              [this](const std::string& path, double part) {
                const std::lock_guard lock(mutex_);
                path_ = path;
                part_ = part;
              },
              &stop_);
          const std::lock_guard lock(mutex_);
          ok_ = ok;
          done_ = true;
          ended_.notify_all();
        }) {}
  ~Loading() {
    if (thread_.joinable()) thread_.join();
  }
  Loading(const Loading&) = delete;
  Loading& operator=(const Loading&) = delete;

  // Waits up to `wait` for the end of the loading; true when it has ended.
  bool waitFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, wait, [this] { return done_; });
  }
  // Gives the loading up and waits (bounded) for its end; false when it did not end.
  bool giveUp() {
    stop_ = true;
    return waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kStopWait));
  }
  // The progress told last: its text (UTF-8, empty before the first) and part.
  std::pair<std::string, double> progress() {
    const std::lock_guard lock(mutex_);
    if (path_.empty()) return {"", -1.0};
    return {progressText(path_, part_), part_};
  }
  // After the end: whether the recording is there, and the data read.
  bool ok() {
    const std::lock_guard lock(mutex_);
    return ok_;
  }
  ViewData& data() { return data_; }
  // A loading that did not end when it was given up: the thread cannot be waited for, so the
  // process ends without the destructors that would.
  [[noreturn]] static void endAbruptly(int status) {
    reportError("--view: das Lesen der Aufzeichnung endet nicht");
    std::fflush(nullptr);
    std::_Exit(status);
  }

 private:
  ViewData data_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool ok_ = false;
  std::string path_;
  double part_ = 0;
  std::thread thread_;  // last: it starts once the rest is there
};

// Whether the key is one of the viewer's that end it.
bool endsTheViewer(bool extended, std::uint8_t code) {
  const ViewCommand* command = commandOf(extended, code);
  return command != nullptr && command->action == ViewAction::Quit;
}

// Shows the loading's progress on `host` (open) until the loading ends (true) or a key ends the
// viewer (false).
bool showProgress(platform::Host& host, Loading& loading) {
  platform::Machine& m = platform::machine();
  m.surface.open(host.graphicsAvailable());
  Canvas canvas(platform::PixelSurface::kWidth, platform::PixelSurface::kHeight);
  bool drawn = false;
  std::string shown;
  for (;;) {
    if (loading.waitFor(std::chrono::milliseconds(0))) return true;
    const auto [text, part] = loading.progress();
    if (!drawn || text != shown) {
      drawLoading(canvas, platform::cp437Of(text), part);
      if (m.surface.isOpen()) showOnSurface(canvas, m.surface);
      shown = text;
      drawn = true;
    }
    const std::uint32_t now = platform::hundredthsOfDay(host.timeOfDay());
    host.waitForKeyOrTime(platform::clockTimeOf(now + kLoadingPause));
    host.pollInput();
    while (!m.keys.empty()) {
      const std::uint8_t first = m.keys.pop();
      const bool extended = first == 0;
      const std::uint8_t code = extended ? m.keys.pop() : first;
      if (endsTheViewer(extended, code)) return false;
    }
  }
}

}  // namespace

void drawLoading(Canvas& c, std::string_view text, double part) {
  c.clear(0);
  const int middle = c.height / 2;
  const int width = 8 * static_cast<int>(text.size());
  if (!text.empty()) c.text(std::max(0, (c.width - width) / 2), middle - 16, text, kWhite);
  if (part < 0) return;
  const int left = c.width / 4;
  const int right = c.width - 1 - c.width / 4;
  c.line(left, middle, right, middle, kGrey);
  c.line(left, middle + 9, right, middle + 9, kGrey);
  c.line(left, middle, left, middle + 9, kGrey);
  c.line(right, middle, right, middle + 9, kGrey);
  const int filled = static_cast<int>(std::clamp(part, 0.0, 1.0) * (right - left - 3));
  if (filled > 0) c.fill(left + 2, middle + 2, left + 1 + filled, middle + 7, kWhite);
}

int viewWhileLoading(platform::Host& host, const std::function<bool(std::string&)>& openHost,
                     const std::vector<std::string>& names, const std::string& optionsPath) {
  Loading loading(names, optionsPath);
  bool open = false;
  std::string error;
  if (!loading.waitFor(progressAfter())) {
    if (!openHost(error)) {
      reportError(error);
      if (!loading.giveUp()) Loading::endAbruptly(2);
      return 2;
    }
    open = true;
    platform::machine().host = &host;
    try {
      if (!showProgress(host, loading)) {
        host.shutdown();
        if (!loading.giveUp()) Loading::endAbruptly(0);
        return 0;
      }
    } catch (const platform::ProgramHalt& halt) {
      host.shutdown();
      if (!halt.text().empty()) reportError(halt.text());
      if (!loading.giveUp()) Loading::endAbruptly(halt.code);
      return halt.code;
    } catch (...) {
      host.shutdown();
      if (!loading.giveUp()) Loading::endAbruptly(2);
      throw;
    }
  }
  if (!loading.ok()) {
    host.shutdown();
    return 2;
  }
  if (!open && !openHost(error)) {
    reportError(error);
    return 2;
  }
  return runView(host, loading.data());
}

}  // namespace app::view
