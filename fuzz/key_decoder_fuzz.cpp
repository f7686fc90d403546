// Fuzz target: the terminal's input bytes to DOS keys. Decoding always moves on, never takes
// more than it has, and gives only keys the keyboard buffer can hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "hosts/terminal/key_decoder.h"

using fuzz_support::require;

namespace {

// Decodes `input` as the terminal host does; returns the keys, and how many bytes it took
// before it had to wait for more (all of them when `final`).
std::size_t decodeAll(std::string_view input, bool final, std::size_t& keys) {
  std::size_t used = 0;
  while (used < input.size()) {
    const hosts::DecodedKey key = hosts::decodeTerminalKey(input.substr(used), final);
    if (key.kind == hosts::DecodedKey::Kind::Incomplete) {
      require(!final, "after the escape delay nothing waits for more");
      break;
    }
    require(key.consumed >= 1 && key.consumed <= input.size() - used,
            "a key takes at least one byte and no more than there are");
    if (key.kind == hosts::DecodedKey::Kind::Key) {
      ++keys;
      require(key.count == 1 || key.count == 2, "a key is one byte or an extended key");
      if (key.count == 1) require(key.bytes[0] != 0, "a plain key is no 0");
      if (key.count == 2) {
        require(key.bytes[0] == 0 && key.bytes[1] != 0, "an extended key is 0 and a scan code");
      }
    }
    used += key.consumed;
  }
  return used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t keys = 0;
  const std::size_t used = decodeAll(input, true, keys);
  require(used == size, "after the escape delay every byte is taken");
  require(keys <= size, "never more keys than bytes");
  // Bytes that arrive before the delay are taken up to where a sequence may go on; the rest
  // after the delay.
  std::size_t early = 0;
  const std::size_t first = decodeAll(input, false, early);
  decodeAll(input.substr(first), true, early);
  require(early <= size, "never more keys than bytes, in two parts");
  return 0;
}
