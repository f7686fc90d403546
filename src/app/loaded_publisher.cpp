// The program's MQTT client: the client of the module orvenka-publish.so, loaded the first time
// --publish asks for it. (The tests link the client itself.)
#include <memory>
#include <string>

#include "app/host_modules.h"
#include "hosts/publish/publish_module.h"

namespace hosts {

namespace {

using MakePublisher = Publisher* (*)(PublishSettings*);

MakePublisher makeEntry = nullptr;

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
  return std::unique_ptr<Publisher>(makeEntry(&settings));
}

}  // namespace hosts
