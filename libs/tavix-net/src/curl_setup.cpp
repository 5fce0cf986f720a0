#include "curl_setup.h"

namespace tavix::net {

void initialise_curl() {
  [[maybe_unused]] static const auto initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
}

void append(TextList& list, const std::string& text) {
  list.reset(curl_slist_append(list.release(), text.c_str()));
}

TextList apply_network_options(CURL* transfer, const Endpoint& wanted, const NetworkOptions& options) {
  if (!options.ca_file.empty()) {
    curl_easy_setopt(transfer, CURLOPT_CAINFO, options.ca_file.c_str());
    curl_easy_setopt(transfer, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  TextList route;
  if (const auto routed = options.route(wanted); routed != wanted) {
    append(route, fmt::format("::{}:{}", routed.host, routed.port));
    curl_easy_setopt(transfer, CURLOPT_CONNECT_TO, route.get());
  }
  return route;
}

}  // namespace tavix::net
