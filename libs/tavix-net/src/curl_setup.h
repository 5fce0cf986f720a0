// What the HTTP and the SMTP client set up alike.
#pragma once

#include <curl/curl.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/result.h>
#include <tavix/net/network.h>

namespace tavix::net {

using TextList = CHandle<curl_slist, curl_slist_free_all>;

// Before the first handle is made. May be called again, and gives the first call's outcome.
Result<> initialise_curl();

void append(TextList& list, const std::string& text);

// Sets the options of one transfer and keeps the first that libcurl refused, so that the transfer is not run
// without it.
class CurlOptions {
 public:
  explicit CurlOptions(CURL* transfer) : transfer_(transfer) {}

  template <typename Value>
  void set(CURLoption option, Value value) {
    const auto code = curl_easy_setopt(transfer_, option, value);
    if (code != CURLE_OK && refused_ == CURLE_OK) refused_ = code;
  }

  Result<> check() const;

 private:
  CURL* transfer_;
  CURLcode refused_ = CURLE_OK;
};

// Gives the rule that leads elsewhere than to `wanted`, if there is one. It must outlive the transfer.
TextList apply_network_options(CurlOptions& transfer, const Endpoint& wanted, const NetworkOptions& options);

}  // namespace tavix::net
