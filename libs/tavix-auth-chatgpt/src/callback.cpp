#include "callback.h"

#include <map>
#include <optional>

#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/crypto.h>
#include <tavix/base/text.h>
#include <tavix/net/url.h>

namespace tavix::auth_chatgpt {
namespace {

using Query = std::map<std::string, std::string>;
// Nothing for a request that is not accepted.
using Outcome = std::optional<AuthResult<CallbackGrant>>;

constexpr std::string_view callback_path = "/auth/callback";
constexpr std::string_view end_of_head = "\r\n\r\n";
constexpr std::size_t max_head_size = 16384;
constexpr std::size_t read_size = 2048;
constexpr Duration transfer_timeout = 300ms;
constexpr Duration head_timeout = 1s;

std::string host_of(const os::Listener& listener) {
  return fmt::format("127.0.0.1:{}", listener.port());
}

std::optional<std::string> read_head(const os::Descriptor& connection) {
  const auto whole = Wait::at_most(head_timeout);
  std::string received;
  while (!whole.expired()) {
    const auto piece = connection.read_some(Wait::at_most(transfer_timeout), read_size);
    if (!piece || piece->empty()) break;
    received += *piece;
    if (received.size() > max_head_size) break;
    if (const auto halves = text::split_once(received, end_of_head)) {
      if (!text::is_valid_utf8(halves->before)) break;
      return std::string(halves->before);
    }
  }
  return std::nullopt;
}

// A page that reaches the port under a name of its own sends that name.
bool names_only(std::string_view host, std::span<const std::string_view> header_lines) {
  std::vector<std::string_view> named;
  for (const auto line : header_lines) {
    const auto header = text::split_once(line, ":");
    if (header && text::equals_ignoring_ascii_case(header->before, "host"))
      named.push_back(text::trim(header->after));
  }
  return named == std::vector{host};
}

std::optional<Query> callback_query(std::string_view head, std::string_view host) {
  const auto lines = text::split(head, "\r\n");
  const auto request = text::split_whitespace(lines.front());
  if (request.size() != 3 || request[0] != "GET" || (request[2] != "HTTP/1.0" && request[2] != "HTTP/1.1"))
    return std::nullopt;
  if (!names_only(host, std::span(lines).subspan(1))) return std::nullopt;

  const auto target = request[1];
  const auto [path, parameters] = text::split_once(target, "?").value_or(text::Halves{target, {}});
  if (path != callback_path || parameters.contains('#')) return std::nullopt;

  Query query;
  for (auto& parameter : net::decode_form(parameters)) {
    if (!query.insert(std::move(parameter)).second) return std::nullopt;
  }
  return query;
}

Outcome evaluate(const Query& query, const ExpectedCallback& expected) {
  const auto parameter = [&](const char* name) {
    const auto found = query.find(name);
    return found == query.end() ? std::nullopt : std::optional(found->second);
  };
  const auto state = parameter("state");
  if (!state || !crypto::equal_secrets(*state, expected.state)) return std::nullopt;
  if (const auto error = parameter("error")) {
    return *error == "access_denied" ? fail_auth(AuthFailure::Declined) : fail_rejected(400);
  }

  CallbackGrant grant{.code = parameter("code").value_or(""),
                      .client_id = parameter("client_id").value_or(std::string(expected.client_id))};
  if (grant.code.empty()) return std::nullopt;
  if (expected.client_id == placeholder_client_id) {
    if (!is_assigned_client_id(grant.client_id)) return std::nullopt;
  } else if (grant.client_id != expected.client_id) {
    return fail_auth(AuthFailure::AccountMismatch);
  }
  return grant;
}

Outcome examine(std::string_view head, std::string_view host, const ExpectedCallback& expected,
                const SignInProgress& progress) {
  TRY(progress.check());
  const auto query = callback_query(head, host);
  return query ? evaluate(*query, expected) : std::nullopt;
}

void answer(const os::Descriptor& connection, std::string_view status, std::string_view body) {
  const auto page = fmt::format(
      "HTTP/1.1 {}\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n"
      "Content-Length: {}\r\n"
      "Cache-Control: no-store\r\n"
      "Referrer-Policy: no-referrer\r\n"
      "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"
      "Connection: close\r\n"
      "\r\n"
      "{}",
      status, body.size(), body);
  // The sign-in's outcome is known already: a browser that went away misses only the page.
  connection.write_all(page, Wait::at_most(transfer_timeout)).ignore();
}

}  // namespace

std::string redirect_uri(const os::Listener& listener) {
  return fmt::format("http://{}{}", host_of(listener), callback_path);
}

AuthResult<CallbackGrant> serve_sign_in_callback(const os::Listener& listener,
                                                 const ExpectedCallback& expected,
                                                 const SignInProgress& progress) {
  for (;;) {
    const auto connection = listener.accept(progress.wait());
    TRY(progress.check());
    if (!connection) return fail_auth(AuthFailure::CallbackUnavailable);

    const auto head = read_head(*connection);
    if (!head) continue;
    if (auto outcome = examine(*head, host_of(listener), expected, progress)) {
      answer(*connection, "200 OK", "You can return to tavix.");
      return std::move(*outcome);
    }
    answer(*connection, "400 Bad Request", "This sign-in callback was not accepted.");
  }
}

}  // namespace tavix::auth_chatgpt
