// The keyboard buffer: a FIFO of DOS key bytes (an extended key is 0 followed by its scan code).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// DOS scan codes of the extended keys the hosts deliver.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kDown = 80;
// Alt plus a letter gives the letter key's scan code.
constexpr std::uint8_t altLetter(char letter) {
  constexpr std::uint8_t codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter + 32) : letter;
  return (lower >= 'a' && lower <= 'z') ? codes[lower - 'a'] : 0;
}
}  // namespace scan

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
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  std::size_t count_ = 0;
};

}  // namespace platform
