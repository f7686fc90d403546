// Counting the threads the process creates: this definition of pthread_create stands before the
// C library's for every library loaded, counts, and passes the call on.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "thread_count.h"

namespace {

std::atomic<int> gCreated{0};

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) noexcept {
  static const auto real = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
  gCreated.fetch_add(1);
  return real(thread, attributes, start, argument);
}

namespace bench_support {

int threadsCreated() {
  return gCreated.load();
}

}  // namespace bench_support
