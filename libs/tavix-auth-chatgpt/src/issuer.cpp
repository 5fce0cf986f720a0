/*
 * Talks to the issuer over HTTP and turns its answers into checked values or failure kinds. Token
 * requests, revocation and key lookups all begin with fetch_discovery(), which supplies the
 * endpoint addresses and is kept after its first success. Signing keys are kept for a limited time
 * and fetched again when a token names one that is not among them. Each of the two caches has its
 * own mutex, held during the fetch, so threads that arrive together share one request.
 */
#include "issuer.h"

#include <algorithm>
#include <array>
#include <limits>

#include <tavix/base/text.h>
#include <tavix/net/http.h>

#include "account.h"

namespace tavix::auth_chatgpt {
namespace {

using enum AuthFailure;

constexpr Duration connect_timeout = 10s;
constexpr Duration request_timeout = 30s;
constexpr std::size_t max_body_size = std::size_t{1} << 20;
constexpr Duration key_set_lifetime = 1h;
constexpr int revocation_tries = 3;
constexpr Duration revocation_pause = 100ms;

// Each of these means that the refresh token will not work again. request_tokens() consults the
// list for refreshes only, because invalid_grant has another meaning for an authorization code.
constexpr auto spent_refresh_token_codes = std::to_array<std::string_view>(
    {"invalid_grant", "token_expired", "refresh_token_reused", "invalid_refresh_token",
     "refresh_token_expired", "refresh_token_invalidated"});

struct Answer {
  int status = 0;
  std::string body;
};

AuthResult<Answer> send(const net::HttpClient& http, net::HttpRequest request) {
  request.headers.push_back({"Accept", "application/json"});
  request.connect_timeout = connect_timeout;
  request.timeout = request_timeout;
  auto response = http.send(std::move(request));
  if (!response) return fail_auth(Unreachable);
  auto body = response->read_all(max_body_size);
  // A body of more than 1 MiB (1 << 20 bytes) is the issuer's fault and not the connection's, so
  // it is not reported as unreachable.
  if (!body)
    return fail_auth(body.error().kind() == net::HttpFailure::TooLarge ? InvalidResponse : Unreachable);
  return Answer{response->status(), std::move(*body)};
}

AuthResult<std::string> get_document(const net::HttpClient& http, const std::string& url) {
  auto answer = TRY(send(http, {.url = url}));
  if (answer.status != 200) return fail_rejected(answer.status);
  return std::move(answer.body);
}

AuthResult<Answer> post_form(const net::HttpClient& http, const std::string& url,
                             const net::Parameters& form) {
  return send(http, {.method = "POST",
                     .url = url,
                     .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                     .body = net::encode_form(form)});
}

// Codes and refresh tokens are sent to these addresses, so the discovery document must not be able
// to name another host, a port or plain http.
bool is_endpoint_on(std::string_view host, std::string_view text) {
  const auto url = net::Url::parse(text);
  // The parser reports an empty query or fragment as none.
  return url && url->scheme == "https" && url->host == host && !url->port && !url->has_user_info() &&
         text.find_first_of("?#") == std::string_view::npos;
}

bool is_acceptable(const Discovery& found, std::string_view issuer, std::string_view host) {
  return found.issuer == issuer && std::ranges::count(found.signing_algorithms, signing_algorithm) > 0 &&
         is_endpoint_on(host, found.authorization_endpoint) && is_endpoint_on(host, found.token_endpoint) &&
         is_endpoint_on(host, found.revocation_endpoint) && is_endpoint_on(host, found.jwks_uri);
}

AuthResult<TokenReply> read_token_reply(std::string_view body, std::uint64_t now) {
  auto reply = json::read<TokenReply>(body);
  // Absent refresh and ID tokens pass, since an empty optional does not equal "", but tokens that
  // are present and empty do not. The upper bound on expires_in keeps the sum below from
  // overflowing.
  if (!reply || reply->access_token.empty() ||
      !text::equals_ignoring_ascii_case(reply->token_type, "bearer") || reply->expires_in == 0 ||
      reply->expires_in > std::numeric_limits<std::uint64_t>::max() - now || reply->refresh_token == "" ||
      reply->id_token == "") {
    return fail_auth(InvalidResponse);
  }
  reply->expires_at = now + reply->expires_in;
  return std::move(*reply);
}

std::string error_code(std::string_view body) {
  const auto reply = json::parse(body).value_or(nullptr);
  // The code is either the error member itself or the code inside it: {"error": "invalid_grant"}
  // and {"error": {"code": "invalid_grant"}} give the same result. A body that is not JSON is read
  // as null.
  return reply["error"].string_or(reply["error"]["code"].string_or());
}

}  // namespace

AuthResult<Discovery> IssuerClient::fetch_discovery() {
  const MutexLock lock(discovery_mutex_);
  // Only an accepted document is ever stored, so after a failure the next call asks again.
  if (discovery_) return *discovery_;

  const auto& issuer = environment_.issuer;
  const auto address = net::Url::parse(issuer);
  if (!address || address->scheme != "https") return fail_auth(InvalidConfiguration);
  const auto url = fmt::format("{}/.well-known/openid-configuration", text::trim_end(issuer, "/"));
  const auto found = json::read<Discovery>(TRY(get_document(environment_.http, url)));
  // The document must repeat the configured issuer exactly, including a trailing slash, although
  // the slash was trimmed to build the address.
  if (!found || !is_acceptable(*found, issuer, address->host)) return fail_auth(InvalidConfiguration);
  return discovery_.emplace(*found);
}

AuthResult<TokenReply> IssuerClient::exchange_code(const std::string& client_id, const std::string& code,
                                                   const std::string& code_verifier,
                                                   const std::string& redirect_uri) {
  return request_tokens(Grant::Code, {{"grant_type", "authorization_code"},
                                      {"client_id", client_id},
                                      {"code", code},
                                      {"code_verifier", code_verifier},
                                      {"redirect_uri", redirect_uri}});
}

AuthResult<TokenReply> IssuerClient::refresh_tokens(const std::string& client_id,
                                                    const std::string& refresh_token) {
  return request_tokens(
      Grant::Refresh,
      {{"grant_type", "refresh_token"}, {"client_id", client_id}, {"refresh_token", refresh_token}});
}

// Shared by both grants, which differ in their form fields and in how a refusal is read.
AuthResult<TokenReply> IssuerClient::request_tokens(Grant grant, net::Parameters form) {
  const auto discovery = TRY(fetch_discovery());
  form.emplace_back("resource", environment_.api_base);
  const auto answer = TRY(post_form(environment_.http, discovery.token_endpoint, form));
  if (answer.status == 200) return read_token_reply(answer.body, token_time(environment_.clock));

  const auto code = error_code(answer.body);
  if (code == "access_denied") return fail_auth(Declined);
  if (code == "invalid_client") return fail_auth(ClientRejected);
  // The same code means an expired authorization code here, but a spent refresh token in the next
  // check, so the grant has to be looked at first.
  if (grant == Grant::Code && code == "invalid_grant") return fail_auth(CodeExpired);
  if (grant == Grant::Refresh && std::ranges::count(spent_refresh_token_codes, code) > 0)
    return fail_auth(SignInRequired);
  return fail_rejected(answer.status);
}

bool IssuerClient::revoke_refresh_token(const std::string& client_id, const std::string& refresh_token) {
  const auto discovery = fetch_discovery();
  // Without the discovery document there is no address to revoke at, and the caller learns only
  // that nothing was confirmed.
  if (!discovery) return false;
  const net::Parameters form{
      {"token", refresh_token}, {"token_type_hint", "refresh_token"}, {"client_id", client_id}};
  for (int tries = 1;; ++tries) {
    const auto answer = post_form(environment_.http, discovery->revocation_endpoint, form);
    // Any answer below 500 is final, and only 200 confirms the revocation. Server errors and
    // failed requests are tried again.
    if (answer && answer->status < 500) return answer->status == 200;
    // The pause grows with each try: 100 ms after the first, 200 ms after the second, and none
    // after the third, which ends the loop. A sleep that reports false ends it early.
    if (tries == revocation_tries ||
        !environment_.clock.sleep_for(tries * revocation_pause, environment_.stopping)) {
      return false;
    }
  }
}

AuthResult<VerifiedIdentity> IssuerClient::validate_id_token(std::string_view text,
                                                             const ExpectedIdentity& expected) {
  const auto token = TRY(IdToken::parse(text));
  // The key id comes from a header that is not verified yet. It only chooses among the issuer's
  // own keys, so a false one cannot make verify() succeed.
  const auto key = TRY(signing_key(token.key_id()));
  return token.verify(key, environment_.issuer, expected, token_time(environment_.clock));
}

AuthResult<SigningKey> IssuerClient::signing_key(std::string_view key_id) {
  // Fetched before keys_mutex_ is taken, so the two mutexes are never held together here.
  const auto discovery = TRY(fetch_discovery());
  const MutexLock lock(keys_mutex_);
  if (environment_.clock.now() < key_set_expiry_) {
    // An id that is missing from the kept set falls through to a fetch, even within the hour, so a
    // key the issuer has just added is found. A key that is present but unusable fails here
    // without a fetch.
    if (auto known = TRY(select_signing_key(key_set_, key_id))) return std::move(*known);
  }

  const auto document = TRY(get_document(environment_.http, discovery.jwks_uri));
  auto fresh_set = json::parse(document).value_or(nullptr);
  auto key = TRY(select_signing_key(fresh_set, key_id));
  if (!key) return fail_auth(IdentityUnverified);
  // The kept set is replaced only by one that contains the wanted key, so a failed lookup leaves
  // it and its expiry as they were.
  key_set_ = std::move(fresh_set);
  key_set_expiry_ = environment_.clock.now() + key_set_lifetime;
  return std::move(*key);
}

}  // namespace tavix::auth_chatgpt
