// The MQTT client as the program loads it from its module (orvenka-publish.so): the module's
// one entry.
#pragma once

#include "hosts/publish/publisher.h"

// A new client for `settings` (taken from), owned by the caller.
extern "C" [[gnu::visibility("default")]] hosts::Publisher* orvenka_make_publisher(
    hosts::PublishSettings* settings);
inline constexpr const char* kPublishModule = "orvenka-publish.so";
inline constexpr const char* kPublishEntry = "orvenka_make_publisher";
