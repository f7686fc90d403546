// Threads the benchmark process has created: pthread_create is counted on its way to the C
// library, for the threads of libraries (thread pools) as for our own.
#pragma once

namespace bench_support {

int threadsCreated();

}  // namespace bench_support
