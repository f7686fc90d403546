// The keyboard buffer: a FIFO of DOS key bytes (an extended key is 0 followed by its scan code).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dos_keys.h"

namespace platform {

class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 65536;

  void reset() { head_ = tail_ = count_ = 0; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // A key that does not fit is dropped whole, as a full PC keyboard buffer drops it.
  bool pushChar(std::uint8_t code) {
    if (count_ + 1 > kCapacity) return false;
    put(code);
    return true;
  }
  bool pushExtended(std::uint8_t scanCode) {
    if (count_ + 2 > kCapacity) return false;
    put(0);
    put(scanCode);
    return true;
  }
  std::uint8_t pop() {
    if (count_ == 0) return 0;
    const std::uint8_t b = bytes_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return b;
  }

 private:
  void put(std::uint8_t b) {
    bytes_[tail_] = b;
    tail_ = (tail_ + 1) % kCapacity;
    ++count_;
  }
  // Read only where written (between head_ and tail_): not cleared, 64 kB less to touch at start.
  std::array<std::uint8_t, kCapacity> bytes_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  std::size_t count_ = 0;
};

}  // namespace platform
