// A file size limit for the scope of a test: the kernel takes only the part of a write that
// fits under it and refuses the rest (EFBIG), as on a file system that is full.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testing_support {

// Sets the soft RLIMIT_FSIZE of the process to `bytes` and ignores SIGXFSZ (which would kill
// the process at the first write past the limit); both come back as they were at scope end.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (set_) setrlimit(RLIMIT_FSIZE, &saved_);
    if (previousHandler_ != SIG_ERR) std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the limit is in force.
  bool ok() const { return set_; }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_ERR;
  bool set_ = false;
};

}  // namespace testing_support
