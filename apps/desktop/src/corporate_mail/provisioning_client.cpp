/*
 * Talks to the provisioning service by HTTP POST and turns each reply into a value or a short
 * fixed error text. Enrolling walks through up to three endpoints in order, while asking for a
 * mailbox is a single JSON-RPC tool call. Both send through post(), and replies whose body matters
 * pass through read_answer(). Nothing is remembered between calls: the caller brings the origin,
 * the credential and the password, and has to record the outcome itself.
 */
#include "corporate_mail/provisioning_client.h"

#include <tavix/net/url.h>

#include "context/identity.h"
#include "corporate_mail/addresses.h"

namespace tavix::corporate_mail {
namespace {

using json::Object;

constexpr auto request_limit = 25s;
constexpr std::size_t max_answer_size = 1024 * 1024;
constexpr int no_content = 204;
constexpr int first_error_status = 400;
constexpr const char* mcp_version = "2026-07-28";
constexpr const char* mcp_method = "tools/call";
constexpr const char* mailbox_tool = "ensure_mailbox";

// Takes the unopened result, so that a lost connection, a status from 400 up and an unreadable
// body all end as `unavailable`. Only a body that is not JSON ends as `invalid`. A 204 passes the
// status check, but its empty body then fails to parse.
Result<json::Value> read_answer(net::HttpResult<net::HttpResponse> response, std::string_view unavailable,
                                std::string_view invalid) {
  if (!response || response->status() >= first_error_status) return fail(unavailable);
  const auto body = TRY(response->read_all(max_answer_size).or_fail(unavailable));
  return json::parse(body).or_fail(invalid);
}

// Method, tool and protocol version also go out as headers in ensure_mailbox(). Both places use
// the same constants, so change them there and not in one place alone.
json::Value mailbox_request(Object arguments) {
  const Object client{{"name", context::product_name}, {"version", context::version()}};
  const Object meta{{"io.modelcontextprotocol/clientCapabilities", Object()},
                    {"io.modelcontextprotocol/clientInfo", client},
                    {"io.modelcontextprotocol/protocolVersion", mcp_version}};
  return Object{
      {"id", 1},
      {"jsonrpc", "2.0"},
      {"method", mcp_method},
      {"params", Object{{"_meta", meta}, {"arguments", std::move(arguments)}, {"name", mailbox_tool}}}};
}

}  // namespace

Result<std::string> parse_provisioning_origin(std::string_view text) {
  const auto url = TRY(net::Url::parse(text).or_fail("Invalid provisioning URL"));
  if (url.scheme != "https" || url.has_user_info() || url.path != "/" || url.query || url.fragment) {
    return fail("Enter the HTTPS origin of the corporate provisioner");
  }
  return url.origin() + '/';
}

Result<> ProvisioningClient::enroll() const {
  constexpr std::string_view unreachable = "Enrollment connection unavailable";
  constexpr std::string_view invalid = "Invalid enrollment response";

  const auto known = TRY(post("enrollment-status", {net::bearer(credential_)}, nullptr).or_fail(unreachable));
  // Any other status, even an error, means going on to enroll; only a failed exchange stops here.
  if (known.status() == no_content) return {};

  const auto issued = TRY(read_answer(post("enrollment-code", {}, Object{{"token", credential_}}),
                                      "Email activation unavailable", invalid));
  if (!issued["code"].is_string()) return fail(invalid);

  const auto enrolled =
      TRY(post("enroll", {}, Object{{"code", issued["code"]}, {"token", credential_}}).or_fail(unreachable));
  // Nothing but 204 counts as accepted, so even a 200 is a rejection.
  if (enrolled.status() != no_content) return fail("Enrollment code was rejected");
  return {};
}

Result<ActiveMailbox> ProvisioningClient::ensure_mailbox(
    const std::string& bot_id, const std::string& full_name, const std::string& password,
    std::optional<std::string_view> required_domain) const {
  auto response = post("mcp",
                       {net::bearer(credential_),
                        {"MCP-Protocol-Version", mcp_version},
                        {"Mcp-Method", mcp_method},
                        {"Mcp-Name", mailbox_tool},
                        {"Accept", "application/json, text/event-stream"}},
                       mailbox_request({{"botId", bot_id}, {"fullName", full_name}, {"password", password}}));
  const auto answer = TRY(
      read_answer(std::move(response), "Mailbox provisioning unavailable", "Invalid provisioning response"));

  const auto& content = answer["result"]["structuredContent"];
  // Absent fields become empty strings. A JSON-RPC error has no "result" and so fails below as an
  // invalid address.
  ActiveMailbox mailbox{content["address"].string_or(), content["mailHost"].string_or()};
  if (!valid_mail_address(mailbox.address)) return fail("Invalid corporate address");
  if (required_domain && !mailbox.address.ends_with(fmt::format("@{}", *required_domain))) {
    return fail("Invalid corporate address domain");
  }
  if (!valid_mail_domain(mailbox.mail_host)) return fail("Invalid corporate mail host");
  return mailbox;
}

net::HttpResult<net::HttpResponse> ProvisioningClient::post(std::string_view path,
                                                            std::vector<net::Header> headers,
                                                            const json::Value& body) const {
  if (!body.is_null()) headers.push_back({"Content-Type", "application/json"});
  return http_.send({.method = "POST",
                     .url = origin_ + std::string(path),
                     .headers = std::move(headers),
                     .body = body.is_null() ? std::string() : body.dump(),
                     .timeout = request_limit});
}

}  // namespace tavix::corporate_mail
