// Counting heap allocations inside a test's window: every operator new, and malloc, calloc and
// realloc (the C library's own allocations, fopen's FILE say) where the build allows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

// The counting is installed for the whole test binary but counts only while a window is open,
// so other tests pay one flag test per allocation. One window at a time, on the test's thread;
// only that thread's allocations count (a client's network threads allocate as they please).
class AllocationWindow {
 public:
  AllocationWindow();   // opens the window: the count starts at 0
  ~AllocationWindow();  // closes it if still open
  AllocationWindow(const AllocationWindow&) = delete;
  AllocationWindow& operator=(const AllocationWindow&) = delete;

  // Closes the window; returns the allocations counted while it was open.
  std::uint64_t close();
  // Pauses and resumes the count (around the test's own bookkeeping inside the window).
  void pause();
  void resume();

  // Bytes of the largest allocation counted in the last window.
  static std::size_t largest();

  // Where the first allocations of the window came from (return addresses, one line each,
  // with the symbols the binary has), for the failure message. Empty when there were none.
  static std::string firstAllocationSites();
};

// Whether the C library's allocation functions are counted too: not under AddressSanitizer,
// which owns malloc itself.
bool countsMalloc();

}  // namespace testing_support
