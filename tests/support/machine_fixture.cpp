// The machine fixture and the script runner of the tests.
#include "support/machine_fixture.h"

#include "core/main_loop.h"
#include "core/system_reset.h"
#include "platform/cp437.h"
#include "platform/halt.h"

namespace testing_support {

int runScript(std::string_view text, const std::function<void(std::string_view)>& onSnapshot,
              hosts::HeadlessHost::Options options) {
  hosts::Script script;
  std::string error;
  if (!hosts::parseScript(text, script, error)) {
    ADD_FAILURE() << "script error: " << error;
    return -1;
  }
  hosts::HeadlessHost host(options, std::move(script));
  if (onSnapshot) host.setSnapshotHandler(onSnapshot);
  // The machine holds a bare pointer and the host is a local, so the earlier host is put back
  // before this function returns.
  platform::Host* previous = platform::machine().host;
  platform::machine().host = &host;
  host.start();
  // Stays -1 when the main loop returns without a ProgramHalt, the exception that carries the exit
  // code.
  int code = -1;
  try {
    runMainLoop();
  } catch (const platform::ProgramHalt& halt) {
    code = halt.code;
  }
  platform::machine().host = previous;
  return code;
}

std::string screenText(int column, int row, int length) {
  std::string out;
  // Columns count from 1 and the text is cut at the right edge: column 78 with length 10 gives the
  // three cells 78 to 80.
  for (int c = column; c < column + length && c <= platform::TextScreen::kColumns; ++c) {
    char utf8[4];
    // One cell can take several bytes in UTF-8, so the result may hold more bytes than columns.
    const std::size_t n = platform::encodeUtf8(
        platform::cp437ToUnicode(platform::machine().screen.cell(c, row).code), utf8);
    out.append(utf8, n);
  }
  return out;
}

platform::ProgramHalt haltOf(void (*operation)()) {
  try {
    operation();
  } catch (const platform::ProgramHalt& halt) {
    return halt;
  }
  platform::ProgramHalt none;
  none.code = -1;
  return none;
}

std::string rowText(int row) {
  return screenText(1, row, platform::TextScreen::kColumns);
}

void pushKeys(std::string_view names) {
  while (!names.empty()) {
    const std::size_t b = names.find(' ');
    const std::string_view name = names.substr(0, b);
    std::vector<std::uint8_t> bytes;
    // Two spaces in a row give an empty name, which is skipped; an unknown name fails the test but
    // the keys after it are still pushed.
    if (!name.empty() && !hosts::keyBytesOf(name, bytes)) ADD_FAILURE() << "unknown key " << name;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // A zero byte announces an extended key and the byte after it is its code, so both are used
      // up in this step: 0, 18 becomes pushExtended(18).
      if (bytes[i] == 0) {
        platform::machine().keys.pushExtended(bytes[++i]);
      } else {
        platform::machine().keys.pushChar(bytes[i]);
      }
    }
    names = b == std::string_view::npos ? std::string_view{} : names.substr(b + 1);
  }
}

// Unlike pushKeys, this gives a zero byte no special meaning: each byte goes in as a plain
// character.
void typeText(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  hosts::appendCp437Keys(text, bytes);
  for (std::uint8_t b : bytes)
    platform::machine().keys.pushChar(b);
}

void MachineTest::SetUp() {
  host_ = std::make_unique<hosts::HeadlessHost>(hosts::HeadlessHost::Options{}, hosts::Script{});
  platform::machine().host = host_.get();
  platform::machine().ports = nullptr;
  // The reset comes last, so it runs with this test's host in place and no ports.
  resetSystem();
}

void MachineTest::TearDown() {
  platform::machine().host = nullptr;
  platform::machine().ports = nullptr;
}

void MachineTest::useScript(std::string_view text, hosts::HeadlessHost::Options options) {
  hosts::Script script;
  std::string error;
  // A script error fails the test but does not return: the host is still replaced and started.
  if (!hosts::parseScript(text, script, error)) ADD_FAILURE() << "script error: " << error;
  // The assignment destroys the old host, so the machine's pointer must be set anew before
  // anything uses it.
  host_ = std::make_unique<hosts::HeadlessHost>(options, std::move(script));
  platform::machine().host = host_.get();
  host_->start();
}

// There is no limit on the turns: the only normal way out is a ProgramHalt, so the script must
// lead to the program's end.
int MachineTest::turnUntilEnd() {
  try {
    for (;;)
      turnMainLoop();
  } catch (const platform::ProgramHalt& halt) {
    return halt.code;
  }
}

}  // namespace testing_support
