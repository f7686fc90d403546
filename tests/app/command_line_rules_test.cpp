// What options go with: the rows' "only with" and "not with" (a value of another option, the
// view's outputs and the groups inside them, the display's options and the service), each
// broken rule one message that names the option at fault, and the lines they allow taken.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// The error of parsing ARGS (words split at blanks); empty when it parses.
std::string errorOf(const std::string& args) {
  std::vector<std::string> words{"orvenka"};
  std::istringstream in(args);
  for (std::string w; in >> w;)
    words.push_back(w);
  std::vector<const char*> argv;
  for (const std::string& w : words)
    argv.push_back(w.c_str());
  app::CommandLine cl;
  std::string error;
  const bool parsed = app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), cl, error);
  EXPECT_EQ(parsed, error.empty()) << args;
  return error;
}

TEST(CommandLineRules, EachBrokenRuleNamesTheOptionAtFault) {
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      // Not with a value of another option, wherever each stands.
      {"--sim 1=const:1 --converter replay:a.csv",
       "Option --sim gilt nicht mit --converter replay: (die Aufzeichnung gibt die Werte)"},
      {"--converter replay:a.csv --sim 1=const:1",
       "Option --sim gilt nicht mit --converter replay: (die Aufzeichnung gibt die Werte)"},
      // Only with a value of another: the word alone or the word and ":...".
      {"--ftdi-settle 10", "Option --ftdi-settle gilt nur mit --converter ftdi"},
      {"--ftdi-settle 10 --converter serial", "Option --ftdi-settle gilt nur mit --converter ftdi"},
      {"--converter replay:ftdi.csv --ftdi-settle 10",
       "Option --ftdi-settle gilt nur mit --converter ftdi"},
      // The view's outputs need --view; what needs an output needs --view first.
      {"--png o.png", "Option --png gilt nur mit --view"},
      {"--csv o.csv", "Option --csv gilt nur mit --view"},
      {"--size 400x300", "Option --size gilt nur mit --view"},
      {"--to 10:00", "Option --to gilt nur mit --view"},
      {"--view r.csv --size 400x300", "Option --size gilt nur mit --png"},
      {"--view r.csv --csv o.csv --size 400x300", "Option --size gilt nur mit --png"},
      {"--view r.csv --from 10:00", "Option --from gilt nur mit --png oder --csv"},
      // Not with: the view, the other output, the display's options beside an output.
      {"--view r.csv --record x.csv", "Option --record gilt nicht mit --view"},
      {"--view r.csv --help", "Option --help gilt nicht mit --view"},
      {"--view r.csv --csv o.csv --png o.png", "Option --csv gilt nicht mit --png"},
      {"--view r.csv --png o.png --display headless", "Option --display gilt nicht mit --png"},
      {"--view r.csv --csv o.csv --graphics cells", "Option --graphics gilt nicht mit --csv"},
      {"--view r.csv --png o.png --clock 10:00:00", "Option --clock gilt nicht mit --png"},
      // The service has no display, and is no view nor render.
      {"--service --record a.csv --display headless",
       "Option --display gilt nicht mit --service (der Dienst hat keine Anzeige)"},
      {"--service --record a.csv --snapshot-dir x",
       "Option --snapshot-dir gilt nicht mit --service (der Dienst hat keine Anzeige)"},
      {"--service --view a.csv", "Option --service gilt nicht mit --view"},
      {"--service --render a.csv b.png", "Option --service gilt nicht mit --render"},
      {"--render a.csv b.png --display headless", "Option --display gilt nicht mit --render"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorOf(c.args), c.error) << c.args;
}

TEST(CommandLineRules, WhatTheRowsAllowIsTaken) {
  for (const char* args : {
           "--sim 1=const:1 --converter serial",
           "--converter ftdi --ftdi-settle 0",
           "--converter ftdi:A12345 --ftdi-settle 10",
           "--view r.csv --csv o.csv --from 10:00 --to 11:00",
           "--view r.csv --png o.png --size 400x300 --to 10:00",
           "--view r.csv --display headless --script s --options a.opt",
           "--service --record a.csv",
       })
    EXPECT_EQ(errorOf(args), "") << args;
}

}  // namespace
