/*
 * Prepares libcurl and applies the network options to a transfer, remembering a refused option
 * until check() reports it.
 */
#include "curl_setup.h"

namespace tavix::net {

Result<> initialise_curl() {
  // A static local runs this once, even when threads race, and keeps its outcome.
  static const auto initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK)
    return fail("could not initialise libcurl: {}", curl_easy_strerror(initialised));
  return {};
}

Result<> CurlOptions::check() const {
  if (refused_ != CURLE_OK)
    return fail("libcurl refused an option of the transfer: {}", curl_easy_strerror(refused_));
  return {};
}

void append(TextList& list, const std::string& text) {
  list.reset(curl_slist_append(list.release(), text.c_str()));
}

TextList apply_network_options(CurlOptions& transfer, const Endpoint& wanted, const NetworkOptions& options) {
  if (!options.ca_file.empty()) {
    transfer.set(CURLOPT_CAINFO, options.ca_file.c_str());
    // Without this, a default certificate directory could still add authorities to those in
    // ca_file.
    transfer.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  TextList route;
  if (const auto routed = options.route(wanted); routed != wanted) {
    append(route, fmt::format("::{}:{}", routed.host, routed.port));
    transfer.set(CURLOPT_CONNECT_TO, route.get());
  }
  return route;
}

}  // namespace tavix::net
