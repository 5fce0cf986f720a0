#pragma once

#include <string>

#include <tavix/e2b/client.h>

namespace tavix::e2b {

// Where the service is. The key is the user's and may change, so each piece of work makes its own client.
class E2bService {
 public:
  E2bService(const net::HttpClient& http, std::string api_url, std::string default_domain)
      : http_(http), api_url_(std::move(api_url)), default_domain_(std::move(default_domain)) {}

  // For sandboxes with a desktop. Sends nothing yet.
  E2bClient desktop_client(std::string api_key) const {
    return {http_, {.api_key = std::move(api_key), .api_url = api_url_, .default_domain = default_domain_}};
  }

 private:
  const net::HttpClient& http_;
  const std::string api_url_;
  const std::string default_domain_;
};

}  // namespace tavix::e2b
