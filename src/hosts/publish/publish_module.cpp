// The entry of the loadable MQTT client module.
#include "hosts/publish/publish_module.h"

#include <utility>

extern "C" hosts::Publisher* orvenka_make_publisher(hosts::PublishSettings* settings) {
  return hosts::makeMqttPublisher(std::move(*settings)).release();
}
