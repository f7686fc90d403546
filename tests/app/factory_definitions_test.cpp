// Each optional part (the MQTT client, the window) is one interface with one factory per
// build: the symbols of every object the program, its libraries and its modules are made of
// hold each factory exactly once where its library is built, so the link line cannot choose
// between bodies and the tests run the program's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How many of FILES (archives, objects, modules) define each of NAMES (demangled, up to the
// parameter list), from nm.
std::map<std::string, int> definitions(const std::vector<std::string>& names) {
  std::map<std::string, int> counts;
  for (const std::string& name : names)
    counts[name] = 0;
  std::istringstream files(ORVENKA_BUILT_FILES);
  std::string file;
  while (std::getline(files, file, '|')) {
    const std::string command = "nm -C --defined-only '" + file + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) continue;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      // "address type name": code of any binding.
      std::istringstream line(buffer);
      std::string address, type, symbol;
      if (!(line >> address >> type) || (type != "T" && type != "t" && type != "W")) continue;
      std::getline(line >> std::ws, symbol);
      for (const std::string& name : names)
        if (symbol == name || symbol.starts_with(name + "(")) ++counts[name];
    }
    ::pclose(pipe);
  }
  return counts;
}

TEST(FactoryDefinitions, EachOptionalPartsFactoryIsDefinedOnceInTheBuild) {
  struct Factory {
    const char* name;
    int wanted;
  };
  constexpr int withMosquitto =
#if defined(ORVENKA_HAVE_MOSQUITTO)
      1;
#else
      0;
#endif
  constexpr int withWindow =
#if defined(ORVENKA_HAVE_SDL2)
      1;
#else
      0;
#endif
  constexpr int withCurl =
#if defined(ORVENKA_HAVE_CURL)
      1;
#else
      0;
#endif
  constexpr int withTerminal =
#if defined(ORVENKA_HAVE_TERMINAL)
      1;
#else
      0;
#endif
  const std::vector<Factory> factories = {
      {"hosts::makeSurfacePresenter", withTerminal},
      {"hosts::makeMqttPublisher", 1},
      {"hosts::publishingAvailable", 1},
      {"orvenka_make_publisher", withMosquitto},
      {"orvenka_make_window", withWindow},
      {"hosts::makeWebhook", 1},
      {"orvenka_make_webhook", withCurl},
  };
  std::vector<std::string> names;
  for (const Factory& f : factories)
    names.push_back(f.name);
  const std::map<std::string, int> counts = definitions(names);
  // The reading itself works: the program's main is found.
  ASSERT_EQ(definitions({"main"}).at("main"), 1);
  for (const Factory& f : factories)
    EXPECT_EQ(counts.at(f.name), f.wanted) << f.name;
}

}  // namespace
