// The one loop that writes a piece of bytes to a descriptor: again after a signal, on after a
// part taken, and waiting for room on a descriptor that would block.
#pragma once

#include <cstddef>

namespace platform {

// Writes the `length` bytes at `bytes` to `fd`. Returns 0 when all of them went, else the
// errno of the failure: a write that takes nothing without saying why counts as ENOSPC (a full
// device). EINTR writes again; EAGAIN (a descriptor opened without blocking) waits up to 100 ms
// for room and writes again. `written`, when given, is what went before the failure.
int writeAll(int fd, const void* bytes, std::size_t length, std::size_t* written = nullptr);

}  // namespace platform
