// The webhook client on libcurl, only in the module orvenka-webhook.so: one easy handle, used by
// the notice queue's thread alone; HTTPS checked against the system's certificates.
#include <curl/curl.h>

#include <cstdio>
#include <string>

#include "hosts/notify/webhook_module.h"

namespace hosts {

namespace {

// The answer's body is not needed: it is read and dropped.
std::size_t dropBody(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

class CurlWebhook final : public Webhook {
 public:
  CurlWebhook(const WebhookSettings& settings, CURL* handle) : settings_(settings), curl_(handle) {}
  ~CurlWebhook() override { curl_easy_cleanup(curl_); }
  CurlWebhook(const CurlWebhook&) = delete;
  CurlWebhook& operator=(const CurlWebhook&) = delete;

  Delivery post(const Notice& notice, std::string& error) override {
    curl_easy_reset(curl_);
    curl_slist* headers = nullptr;
    std::string body;
    if (settings_.ntfy) {
      body = std::string(notice.text.view());
      headers = curl_slist_append(headers, "Content-Type: text/plain; charset=utf-8");
      headers = curl_slist_append(headers, ("Title: " + std::string(notice.title.view())).c_str());
      headers =
          curl_slist_append(headers, ("Priority: " + std::to_string(notice.priority)).c_str());
      if (notice.tags.size > 0)
        headers = curl_slist_append(headers, ("Tags: " + std::string(notice.tags.view())).c_str());
    } else {
      body = std::string(notice.json.view());
      headers = curl_slist_append(headers, "Content-Type: application/json");
    }
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    curl_easy_setopt(curl_, CURLOPT_URL, settings_.url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, "orvenka");
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &dropBody);
    const CURLcode code = curl_easy_perform(curl_);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
      error = curl_easy_strerror(code);
      switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
          return Delivery::Failed;  // no retry makes it work
        default:
          return Delivery::Retry;  // refused, unreachable, timed out, cut off
      }
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) return Delivery::Done;
    error = "HTTP " + std::to_string(status);
    return status == 408 || status == 429 || status >= 500 ? Delivery::Retry : Delivery::Failed;
  }

 private:
  WebhookSettings settings_;
  CURL* curl_;
};

}  // namespace

}  // namespace hosts

extern "C" hosts::Webhook* orvenka_make_webhook(const hosts::WebhookSettings* settings) {
  // Once, on the program's thread at start, before any other thread uses libcurl.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised || settings == nullptr) return nullptr;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return nullptr;
  return new hosts::CurlWebhook(*settings, handle);
}
