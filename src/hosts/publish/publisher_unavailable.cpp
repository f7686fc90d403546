// A build without libmosquitto: --publish is not available.
#include "hosts/publish/publisher.h"

namespace hosts {

bool publishingAvailable(std::string& why) {
  why = "ohne libmosquitto gebaut (libmosquitto-dev installieren, neu bauen)";
  return false;
}

std::unique_ptr<Publisher> makeMqttPublisher(PublishSettings) {
  return nullptr;
}

}  // namespace hosts
