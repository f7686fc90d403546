// The webhook of --alarm-webhook: each notice POSTed to a URL, as JSON or as an ntfy message.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hosts/notify/notice.h"

namespace hosts {

struct WebhookSettings {
  std::string url;    // http:// or https://, without the "ntfy:" mark
  bool ntfy = false;  // ntfy's own form: the line as the body, title, priority and tags as headers
};

// "ntfy:URL", or a URL whose host is ntfy.sh or begins with "ntfy.", is an ntfy topic. False
// with `error` for a URL that is neither http:// nor https://.
bool parseWebhookUrl(std::string_view text, WebhookSettings& settings, std::string& error);

// One HTTP client, used by the queue's thread alone.
class Webhook {
 public:
  virtual ~Webhook() = default;
  // POSTs `notice`: Done for a 2xx answer; Retry while the server cannot be reached, times out
  // or answers 408, 429 or 5xx; Failed for any other answer or a refused certificate.
  virtual Delivery post(const Notice& notice, std::string& error) = 0;
};

// The webhook client's one factory in every build: the libcurl client of the module
// orvenka-webhook.so, or nullptr with `why` (a build without libcurl, a module that does not
// load).
std::unique_ptr<Webhook> makeWebhook(const WebhookSettings& settings, std::string& why);

}  // namespace hosts
