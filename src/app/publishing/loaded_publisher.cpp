// The MQTT client's one factory in every build: the client of the module orvenka-publish.so,
// loaded the first time --publish asks for it (the program and the tests alike), or in a build
// without libmosquitto the reason there is none.
#include <memory>
#include <string>

#include "app/common/host_modules.h"
#include "hosts/publish/publish_module.h"

namespace hosts {

#if defined(ORVENKA_HAVE_MOSQUITTO)

namespace {

using MakePublisher = Publisher* (*)(PublishSettings*);

MakePublisher makeEntry = nullptr;

// What the program holds when the module's entry returned no client: a start that fails with
// the line saying so.
class NoClient final : public Publisher {
 public:
  bool start(std::string& error, std::string&) override {
    error = app::emptyEntryError(kPublishModule);
    return false;
  }
  void post(MessageTopic, std::string_view) override {}
  void setStatus(std::string_view) override {}
  void setRetained(std::string_view, std::string_view) override {}
  PublishReport finish() override { return {}; }
};

}  // namespace

bool publishingAvailable(std::string& why) {
  if (makeEntry == nullptr)
    makeEntry =
        reinterpret_cast<MakePublisher>(app::loadHostEntry(kPublishModule, kPublishEntry, why));
  return makeEntry != nullptr;
}

std::unique_ptr<Publisher> makeMqttPublisher(PublishSettings settings) {
  std::string why;
  if (!publishingAvailable(why)) return nullptr;
  std::unique_ptr<Publisher> client(makeEntry(&settings));
  if (!client) client = std::make_unique<NoClient>();
  return client;
}

#else

bool publishingAvailable(std::string& why) {
  why = "ohne libmosquitto gebaut (libmosquitto-dev installieren, neu bauen)";
  return false;
}

std::unique_ptr<Publisher> makeMqttPublisher(PublishSettings) {
  return nullptr;
}

#endif

}  // namespace hosts
