// A command run for each notice (--alarm-exec): no shell, the notice's variables in its
// environment, a time limit.
#pragma once

#include <chrono>
#include <string>

#include "hosts/notify/notice.h"

namespace hosts {

// The program file `command` names: itself when it holds a '/', else the first executable of
// that name on PATH. Empty with `error` when there is none.
std::string findCommand(const std::string& command, std::string& error);

// Runs `program` (a path, as findCommand gives it) with the program's environment and the
// notice's variables, standard input and output on /dev/null, in a process group of its own.
// A command still running after `limit` gets SIGTERM, and SIGKILL half a second later (its
// whole group). Done when it exits with 0; Failed with `error` (its status, its signal, the
// limit, or why it did not start) otherwise.
Delivery runCommand(const std::string& program, const Notice& notice,
                    std::chrono::milliseconds limit, std::string& error);

}  // namespace hosts
