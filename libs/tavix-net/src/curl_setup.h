// What the HTTP and the SMTP client set up alike.
#pragma once

#include <curl/curl.h>

#include <tavix/base/c_handle.h>
#include <tavix/net/network.h>

namespace tavix::net {

using TextList = CHandle<curl_slist, curl_slist_free_all>;

// Before the first handle is made. May be called again.
void initialise_curl();

void append(TextList& list, const std::string& text);

// Gives the rule that leads elsewhere than to `wanted`, if there is one. It must outlive the transfer.
TextList apply_network_options(CURL* transfer, const Endpoint& wanted, const NetworkOptions& options);

}  // namespace tavix::net
