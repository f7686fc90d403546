// The webhook client as the program loads it from its module (orvenka-webhook.so): the
// module's one entry.
#pragma once

#include "hosts/notify/webhook.h"

// A new client for `settings`, owned by the caller; nullptr when libcurl does not start.
extern "C" [[gnu::visibility("default")]] hosts::Webhook* orvenka_make_webhook(
    const hosts::WebhookSettings* settings);
inline constexpr const char* kWebhookModule = "orvenka-webhook.so";
inline constexpr const char* kWebhookEntry = "orvenka_make_webhook";
