// The allocation counter: replaced operator new and delete, and malloc, calloc and realloc
// passed on to the C library's own, each counted while a window is open.
#include "support/allocation_counter.h"

#include <execinfo.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ORVENKA_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested #if, because a compiler without __has_feature could not parse the call in the
// same condition as the defined() check.
#define ORVENKA_COUNT_MALLOC 0
#endif
#endif
#ifndef ORVENKA_COUNT_MALLOC
#define ORVENKA_COUNT_MALLOC 1
#endif

#if ORVENKA_COUNT_MALLOC
// glibc's allocator under its own names: the replacements below hand every request to it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}
#endif

namespace {

// Only the first four allocations of a window keep their backtrace; later ones are just counted.
constexpr int kKeptSites = 4;
constexpr int kFramesPerSite = 24;

// Plain globals: the counting runs inside malloc, where nothing may allocate or take a lock.
bool gCounting = false;
pthread_t gCountedThread{};  // the window's thread: other threads' allocations do not count
bool gInHook = false;        // a backtrace taken here must not count itself
std::uint64_t gCount = 0;
std::size_t gLargest = 0;  // bytes of the largest allocation counted
void* gSites[kKeptSites][kFramesPerSite];
// Frames stored per site. Only the first min(gCount, kKeptSites) entries belong to the current
// window; the rest may be left from an earlier one.
int gSiteFrames[kKeptSites];

void noteAllocation(std::size_t size) {
  if (!gCounting || !pthread_equal(pthread_self(), gCountedThread) || gInHook) return;
  gInHook = true;
  if (size > gLargest) gLargest = size;
  if (gCount < kKeptSites) {
    gSiteFrames[gCount] = backtrace(gSites[gCount], kFramesPerSite);
  }
  ++gCount;
  gInHook = false;
}

// Goes past the malloc replacement below; through it, one operator new would be counted twice.
void* rawAllocate(std::size_t size) {
#if ORVENKA_COUNT_MALLOC
  // operator new must return a non-null pointer even for size 0, while malloc(0) may return null,
  // which the callers would take for a failure.
  return __libc_malloc(size == 0 ? 1 : size);
#else
  return std::malloc(size == 0 ? 1 : size);
#endif
}

void rawFree(void* pointer) {
#if ORVENKA_COUNT_MALLOC
  __libc_free(pointer);
#else
  std::free(pointer);
#endif
}

void* allocateOrThrow(std::size_t size) {
  noteAllocation(size);
  void* p = rawAllocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  noteAllocation(size);
  const auto a = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + a - 1) / a * a;
  return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}

// The unwinder loads its library at its first use, which allocates: do that before any window.
const bool gUnwinderReady = [] {
  void* frames[2];
  return backtrace(frames, 2) >= 0;
}();

}  // namespace

#if ORVENKA_COUNT_MALLOC
extern "C" {
void* malloc(std::size_t size) noexcept {
  noteAllocation(size);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  noteAllocation(count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) noexcept {
  noteAllocation(size);
  return __libc_realloc(pointer, size);
}
void free(void* pointer) noexcept {
  __libc_free(pointer);
}
}
#endif

void* operator new(std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  noteAllocation(size);
  return rawAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  noteAllocation(size);
  return rawAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  void* p = allocateAligned(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  void* p = allocateAligned(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}

void operator delete(void* p) noexcept {
  rawFree(p);
}
void operator delete[](void* p) noexcept {
  rawFree(p);
}
// The size is not needed, since the allocator finds it from the pointer.
void operator delete(void* p, std::size_t) noexcept {
  rawFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  rawFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  rawFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  rawFree(p);
}
// Aligned blocks come from std::aligned_alloc, so they go back through std::free and not through
// rawFree().
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace testing_support {

AllocationWindow::AllocationWindow() {
  gCountedThread = pthread_self();
  (void)gUnwinderReady;
  gCount = 0;
  gLargest = 0;
  gCounting = true;
}

AllocationWindow::~AllocationWindow() {
  gCounting = false;
}

// The count stays in place after closing, so firstAllocationSites() can still report on this
// window until the next one opens.
std::uint64_t AllocationWindow::close() {
  gCounting = false;
  return gCount;
}

void AllocationWindow::pause() {
  gCounting = false;
}

// Carries on from the count reached before the pause.
void AllocationWindow::resume() {
  gCounting = true;
}

// Builds strings and so allocates itself: call it after close() or while paused, or its own
// allocations are counted too.
std::string AllocationWindow::firstAllocationSites() {
  std::string out;
  const int sites = gCount < kKeptSites ? static_cast<int>(gCount) : kKeptSites;
  for (int s = 0; s < sites; ++s) {
    out += "allocation " + std::to_string(s + 1) + ":\n";
    // Gives one malloc'ed block that holds the pointers and the texts, so a single free releases
    // it all. It may be null, and each frame is then printed as "?".
    char** names = backtrace_symbols(gSites[s], gSiteFrames[s]);
    // Frame 0 is the counting hook itself and says nothing about the caller.
    for (int f = 1; f < gSiteFrames[s]; ++f) {
      out += "  ";
      out += names ? names[f] : "?";
      out += '\n';
    }
    std::free(names);
  }
  return out;
}

std::size_t AllocationWindow::largest() {
  return gLargest;
}

bool countsMalloc() {
  return ORVENKA_COUNT_MALLOC != 0;
}

}  // namespace testing_support
