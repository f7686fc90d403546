// The webhook client's one factory in every build: the client of the module orvenka-webhook.so,
// loaded the first time --alarm-webhook asks for it, or in a build without libcurl the reason
// there is none.
#include <memory>
#include <string>

#include "app/common/host_modules.h"
#include "hosts/notify/webhook.h"
#include "hosts/notify/webhook_module.h"

namespace hosts {

#if defined(ORVENKA_HAVE_CURL)

namespace {

using MakeWebhook = Webhook* (*)(const WebhookSettings*);

MakeWebhook makeEntry = nullptr;

}  // namespace

std::unique_ptr<Webhook> makeWebhook(const WebhookSettings& settings, std::string& why) {
  if (makeEntry == nullptr)
    makeEntry =
        reinterpret_cast<MakeWebhook>(app::loadHostEntry(kWebhookModule, kWebhookEntry, why));
  if (makeEntry == nullptr) return nullptr;
  std::unique_ptr<Webhook> client(makeEntry(&settings));
  if (!client) why = app::emptyEntryError(kWebhookModule);
  return client;
}

#else

std::unique_ptr<Webhook> makeWebhook(const WebhookSettings&, std::string& why) {
  why = "ohne libcurl gebaut (libcurl4-openssl-dev installieren, neu bauen)";
  return nullptr;
}

#endif

}  // namespace hosts
