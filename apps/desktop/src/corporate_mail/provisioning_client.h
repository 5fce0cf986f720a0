#pragma once

#include <tavix/json/value.h>
#include <tavix/net/http.h>

#include "corporate_mail/records.h"

namespace tavix::corporate_mail {

// A bare HTTPS origin in its one written form, which ends in a slash.
Result<std::string> parse_provisioning_origin(std::string_view text);

// What this installation says to a provisioning service (docs/mail.md).
class ProvisioningClient {
 public:
  // `origin` is as parse_provisioning_origin() gives it.
  ProvisioningClient(const net::HttpClient& http, std::string origin, std::string credential)
      : http_(http), origin_(std::move(origin)), credential_(std::move(credential)) {}

  // Makes the credential known to the service, unless it is already.
  Result<> enroll() const;
  // The address must lie in `required_domain` where there is one.
  Result<ActiveMailbox> ensure_mailbox(const std::string& bot_id, const std::string& full_name,
                                       const std::string& password,
                                       std::optional<std::string_view> required_domain) const;

 private:
  // Null sends no body.
  net::HttpResult<net::HttpResponse> post(std::string_view path, std::vector<net::Header> headers,
                                          const json::Value& body) const;

  const net::HttpClient& http_;
  std::string origin_;
  std::string credential_;
};

}  // namespace tavix::corporate_mail
