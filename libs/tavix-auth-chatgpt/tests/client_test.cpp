/*
 * Runs the whole client against the issuer process, with a vault in memory in place of the
 * system's. The sign_in helper sets the issuer's faults, begins an attempt and lets a second
 * thread play the browser while the client waits for the callback. Tests then compare the error
 * returned, the record left in the vault and the requests that the issuer saw. Faults last until
 * the next misbehave replaces them, while the issuer's list of requests keeps growing through a
 * test.
 */
#include <future>
#include <latch>

#include <tavix/auth_chatgpt/client.h>
#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/text.h>
#include <tavix/testing/issuer.h>
#include <tavix/testing/testing.h>

#include "id_token.h"

namespace tavix::auth_chatgpt {
namespace {

using test::error_of;
using test::must;

constexpr const char* id = "connection";
constexpr const char* unverified = "The ChatGPT identity could not be verified.";
constexpr const char* invalid_response = "ChatGPT returned an invalid authentication response.";
constexpr const char* mismatch = "The selected ChatGPT account does not match this registration.";
constexpr const char* sign_in_again = "Sign in to ChatGPT again.";
constexpr const char* cancelled = "The ChatGPT sign-in was cancelled.";

// One run: the JSON given to Issuer::misbehave, and the message that the client must then return.
struct Case {
  const char* faults;
  const char* error;
};

// For one connection, whose lock orders the client's calls.
struct MemoryVault final : Vault {
  VaultResult<std::optional<std::string>> load(std::string_view) override { return secret; }
  VaultResult<> save(std::string_view, std::string_view text) override {
    secret = text;
    return {};
  }
  VaultResult<> remove(std::string_view) override {
    secret.reset();
    return {};
  }

  // Empty when there is no record at all, which differs from a signed-out record that still holds
  // the registration.
  std::optional<std::string> secret;
};

class Client : public testing::Test {
 protected:
  // The host identifier is a parameter so that a test can make a second client over the same
  // vault, or try an invalid one.
  AuthResult<std::unique_ptr<ChatGptAuthClient>> create(std::string host_id) {
    return ChatGptAuthClient::create({http, clock, vault, {}, test::Issuer::url, test::Issuer::api_base},
                                     std::move(host_id));
  }

  AuthResult<AccountSummary> sign_in(std::string_view faults = "{}",
                                     PlanConsent consent = PlanConsent::IfNeeded) {
    issuer.misbehave(faults);
    // If this fails, the function returns before the browser thread starts, so nothing is left
    // waiting for a callback.
    auto pending = TRY(client->begin_sign_in(id, consent));
    // NOLINTNEXTLINE(bugprone-unused-local-non-trivial-variable): its destructor waits for the browser.
    const auto browser =
        std::async(std::launch::async, [this, url = pending.authorize_url()] { issuer.approve(url); });
    // The browser has its own copy of the URL, so pending can be moved away. Both sides must run
    // at once: approve needs the callback answered, and this call needs the callback to arrive.
    return client->complete_sign_in(std::move(pending));
  }

  // Names the stored token as the rejected one, which forces a refresh. A token that is no longer
  // the stored one would not, as the test of eight requests shows.
  AuthResult<std::string> force_refresh(std::string_view faults) {
    issuer.misbehave(faults);
    return client->access_token_after_rejection(id, stored()["tokens"]["access_token"].string_or());
  }

  // Throws std::bad_optional_access if the vault is empty, so a test must have stored a record
  // first.
  json::Value stored() const { return test::parse_json(vault.secret.value()); }

  // The order of these members matters: http takes its routes from issuer, and create uses http,
  // clock and vault, so client comes last.
  test::Issuer issuer;
  net::HttpClient http{issuer.network()};
  SystemClock clock;
  MemoryVault vault;
  std::unique_ptr<ChatGptAuthClient> client = must(create(new_host_id()));
};

TEST_F(Client, TheFirstSignInRegistersAndLaterOnesReturnToThatAccount) {
  const auto account = must(sign_in());
  EXPECT_TRUE(account.signed_in && account.plan_authorized);
  EXPECT_EQ(account.email, "ada@example.com");
  const auto first = stored();
  EXPECT_EQ(first["tokens"]["access_token"], must(client->access_token(id)));
  EXPECT_EQ(issuer.requests("/token").at(0)["resource"], test::Issuer::api_base);

  // The registration is bound to the first account, so another subject is refused and the saved
  // record stays as it was, tokens included.
  EXPECT_EQ(error_of(sign_in(R"({"claims":{"sub":"mallory"}})")), mismatch);
  EXPECT_EQ(stored(), first);
  must(client->sign_out(id));
  must(sign_in(R"({"signer":"rotated"})", PlanConsent::Ask));

  // One entry for each of the three sign-ins. The first has no registration and sends the
  // placeholder. The second, which ended in the mismatch, still had an ID token to send as a hint.
  // The third follows a sign-out that dropped the tokens, so the remembered email takes its place.
  const auto asked = issuer.requests("/authorize");
  EXPECT_EQ(asked.at(0)["client_id"], "dynamic_agent_client");
  EXPECT_EQ(asked.at(0)["agent_name_hint"], "tavix");
  EXPECT_EQ(asked.at(0)["ext_agent_host_id"], first["host_id"]);
  EXPECT_EQ(asked.at(1)["client_id"], "assigned");
  EXPECT_EQ(asked.at(1)["id_token_hint"], first["tokens"]["id_token"]);
  EXPECT_EQ(asked.at(2)["id_token_hint"], nullptr);
  EXPECT_EQ(asked.at(2)["login_hint"], "ada@example.com");
  EXPECT_EQ(asked.at(2)["prompt"], "consent");
  // Three sign-ins make two fetches: the keys are kept between sign-ins, and an unknown key causes
  // another fetch.
  EXPECT_EQ(issuer.requests("/jwks").size(), 2) << "once, and once more for the new key";
}

// The first case already registers the client, and that registration outlives the failure; the
// later cases reuse it. What must not be stored is the subject or a token from a reply that failed
// its checks.
TEST_F(Client, ABadTokenOrReplyStoresNoIdentity) {
  const Case cases[] = {
      {R"({"signer":"stranger"})", unverified},
      {R"({"signer":"unlisted"})", unverified},
      {R"({"signer":"hmac"})", unverified},
      {R"({"signer":"nobody"})", unverified},
      {R"({"claims":{"iss":"https://auth.example.com/"}})", unverified},
      {R"({"claims":{"sub":" "}})", unverified},
      {R"({"claims":{"aud":"other"}})", unverified},
      {R"({"claims":{"aud":["assigned","other"]}})", unverified},
      {R"({"claims":{"azp":"other"}})", unverified},
      {R"({"claims":{"iat":-100,"exp":-10}})", unverified},
      {R"({"claims":{"exp":null}})", unverified},
      {R"({"claims":{"iat":4,"exp":4}})", unverified},
      {R"({"claims":{"iat":600}})", unverified},
      {R"({"claims":{"nbf":600}})", unverified},
      {R"({"claims":{"nonce":"replayed"}})", unverified},
      {R"({"claims":{"nonce":null}})", unverified},
      {R"({"reply":{"access_token":"swapped"}})", unverified},
      {R"({"reply":{"id_token":null}})", unverified},
      {R"({"reply":{"refresh_token":null}})", invalid_response},
      {R"({"reply":{"token_type":"mac"}})", invalid_response},
      {R"({"reply":{"expires_in":0}})", invalid_response},
      {R"({"refusal":{"status":400,"body":{"error":"invalid_grant"}}})",
       "The ChatGPT authorization code expired. Try signing in again."},
      {R"({"refusal":{"status":401,"body":{"error":{"code":"invalid_client"}}}})",
       "The ChatGPT client registration was rejected."},
  };
  for (const auto& [faults, error] : cases) {
    SCOPED_TRACE(faults);
    EXPECT_EQ(error_of(sign_in(faults)), error);
    EXPECT_EQ(stored()["client_id"], "assigned");
    EXPECT_EQ(stored()["subject"], nullptr);
    EXPECT_EQ(stored()["tokens"], nullptr);
  }
  // The sound neighbours of cases above: two audiences pass once azp names this client, an iat of
  // 4 passes where 600 did not, and at_hash may be absent.
  must(sign_in(R"({"claims":{"aud":["other","assigned"],"azp":"assigned","iat":4,"at_hash":null}})"));
}

TEST_F(Client, EveryEndpointMustBeOnTheIssuersOwnHost) {
  for (const auto* const members : {
           R"("issuer":"https://auth.example.com/")",
           R"("token_endpoint":"https://auth.example.com.evil.test/token")",
           R"("token_endpoint":"https://auth.example.com:8443/token")",
           R"("jwks_uri":"http://auth.example.com/jwks")",
           R"("jwks_uri":"https://user@auth.example.com/jwks")",
           R"("authorization_endpoint":"https://auth.example.com/authorize?")",
           R"("revocation_endpoint":null)",
           R"("id_token_signing_alg_values_supported":["ES256"])",
       }) {
    // Doubled braces print as single ones, so the last case gives
    // {"discovery":{"id_token_signing_alg_values_supported":["ES256"]}}.
    EXPECT_EQ(error_of(sign_in(fmt::format(R"({{"discovery":{{{}}}}})", members))),
              "The OpenAI authentication configuration could not be verified.")
        << members;
  }
  // Port 443 is the default of https, so writing it out names the same host and port. That this
  // succeeds also shows that a refused configuration is not kept.
  must(sign_in(R"({"discovery":{"token_endpoint":"https://auth.example.com:443/token"}})"));
}

TEST_F(Client, EightRequestsNearExpiryCauseOneRefresh) {
  must(sign_in(R"({"reply":{"expires_in":59}})"));
  const auto old_token = stored()["tokens"]["access_token"].string_or();
  // Without this the refreshed token would also last 59 seconds, and each waiting request could
  // find it near expiry and refresh again.
  issuer.misbehave("{}");

  constexpr int count = 8;
  std::latch ready(count);
  std::vector<std::future<std::string>> requests;
  for (int index = 0; index < count; ++index) {
    // The async policy is needed: deferred calls would run one at a time inside get, and the first
    // would wait at the latch for ever.
    requests.push_back(std::async(std::launch::async, [&] {
      ready.arrive_and_wait();
      return must(client->access_token(id));
    }));
  }
  std::vector<std::string> tokens;
  for (auto& request : requests) tokens.push_back(request.get());
  // The vault already holds a newer token than the one reported as rejected, so the client must
  // hand that out without another refresh.
  tokens.push_back(must(client->access_token_after_rejection(id, old_token)));

  EXPECT_THAT(tokens, testing::Each(testing::AllOf(testing::Ne(old_token),
                                                   stored()["tokens"]["access_token"].string_or())));
  EXPECT_EQ(issuer.requests("/token").size(), 2) << "the code, and one refresh";
}

TEST_F(Client, OnlyAFinalRefusalOfARefreshClearsTheTokens) {
  // After these failures the saved tokens may still be good, or the reply cannot be relied on, so
  // the record must stay exactly as it was.
  const Case passing[] = {
      {R"({"refusal":{"status":503}})", "ChatGPT rejected the authentication request (HTTP 503)."},
      {R"({"reply":{"refresh_token":null}})", invalid_response},
      {R"({"claims":{"sub":"mallory"}})", mismatch},
      {R"({"signer":"stranger"})", unverified},
  };
  for (const auto& [faults, error] : passing) {
    // A fresh sign-in clears the last case's fault and replaces a refresh token that the case may
    // have used up.
    must(sign_in());
    const auto before = stored();
    EXPECT_EQ(error_of(force_refresh(faults)), error);
    EXPECT_EQ(stored(), before) << faults;
  }
  // The issuer now behaves, but the refresh token left in the vault has been used, so its refusal
  // is final. The tokens go and the subject stays, which keeps the registration bound to its
  // account.
  EXPECT_EQ(error_of(force_refresh("{}")), sign_in_again) << "the last case spent the refresh token";
  EXPECT_EQ(stored()["tokens"], nullptr);
  EXPECT_EQ(stored()["subject"], "johndoe");
}

TEST_F(Client, ARefreshKeepsWhatTheReplyLeavesOutAndMayWithdrawThePlan) {
  must(sign_in());
  const auto before = stored()["tokens"];
  // Without a new ID token or scope the refresh still succeeds, and the earlier values are carried
  // over.
  must(force_refresh(R"({"reply":{"id_token":null,"scope":null}})"));
  EXPECT_EQ(stored()["tokens"]["id_token"], before["id_token"]);
  EXPECT_EQ(stored()["tokens"]["scopes"], before["scopes"]);

  // The narrower scope is saved even though the call fails, so the loss of plan use is remembered.
  // The two spaces must not produce an empty scope name.
  EXPECT_EQ(error_of(force_refresh(R"({"reply":{"scope":"openid  email"}})")),
            "ChatGPT plan use is not enabled for this connection.");
  EXPECT_EQ(stored()["tokens"]["scopes"].dump(), R"(["openid","email"])");
}

TEST_F(Client, SigningOutDropsTheTokensWhateverTheIssuerSays) {
  // The statuses answer successive revocations, and once they run out the issuer accepts. So two
  // 503s are confirmed at the third try, three exhaust the tries, and a 400 is not tried again.
  const std::tuple<const char*, bool, std::size_t> cases[] = {
      {"[]", true, 1}, {"[503,503]", true, 3}, {"[503,503,503]", false, 3}, {"[400]", false, 1}};
  for (const auto& [statuses, confirmed, tries] : cases) {
    SCOPED_TRACE(statuses);
    must(sign_in(fmt::format(R"({{"revocations":{}}})", statuses)));
    // The issuer's list spans all the cases, so only the difference counts this one's tries.
    const auto earlier = issuer.requests("/revoke").size();
    // An unconfirmed revocation is a false value, not an error: the local tokens are gone either
    // way.
    EXPECT_EQ(must(client->sign_out(id)), confirmed);
    EXPECT_EQ(issuer.requests("/revoke").size() - earlier, tries);
    EXPECT_EQ(error_of(client->access_token(id)), sign_in_again);
  }
  // Unlike signing out, this deletes the whole record, registration included.
  EXPECT_TRUE(must(client->remove_account(id)));
  EXPECT_EQ(vault.secret, std::nullopt);
}

TEST_F(Client, ANewSignInASignOutOrACancelEndsTheWait) {
  const auto begin = [&] { return must(client->begin_sign_in(id, PlanConsent::IfNeeded)); };
  auto first = begin();
  // Beginning again for the same connection cancels the attempt before it, so first fails without
  // a browser ever visiting.
  auto second = begin();
  EXPECT_EQ(error_of(client->complete_sign_in(std::move(first))), cancelled);
  must(client->sign_out(id));
  EXPECT_EQ(error_of(client->complete_sign_in(std::move(second))), cancelled);

  auto third = begin();
  // Read before the other thread moves from third.
  const auto attempt_id = third.attempt_id();
  auto waiting = std::async(std::launch::async, [&] { return client->complete_sign_in(std::move(third)); });
  // The cancel may come before or after the other thread starts to wait, and the outcome must be
  // the same. Once that attempt has ended, the same call returns false.
  EXPECT_TRUE(client->cancel_sign_in(attempt_id));
  EXPECT_EQ(error_of(waiting.get()), cancelled);
  EXPECT_FALSE(client->cancel_sign_in(attempt_id));

  // An attempt belongs to the client that began it; another client refuses it even with the same
  // vault and connection.
  const auto other = must(create(new_host_id()));
  EXPECT_EQ(error_of(client->complete_sign_in(must(other->begin_sign_in(id, PlanConsent::IfNeeded)))),
            cancelled);
  EXPECT_EQ(vault.secret, std::nullopt);
}

TEST_F(Client, AnAccountThatIsNotOursIsRefusedUntilSigningOutClearsIt) {
  must(sign_in());
  const auto sound = *vault.secret;
  // Each change is made to the text of a sound record, so one rule is broken at a time. The last
  // adds an empty refresh_token and moves the real value to an unknown member.
  const std::pair<const char*, const char*> changes[] = {
      {R"("version":1)", R"("version":2)"},
      {R"("version":1)", R"("version":1,"version":1)"},
      {"urn:uuid:", "URN:UUID:"},
      {"auth.example.com", "auth.example.org"},
      {R"("assigned")", R"("dynamic_agent_client")"},
      {R"("johndoe")", "null"},
      {R"("refresh_token":)", R"("refresh_token":"","unknown":)"},
  };
  for (const auto& [part, other] : changes) {
    SCOPED_TRACE(other);
    vault.secret = text::replace_all(sound, part, other);
    EXPECT_EQ(error_of(client->access_token(id)), "The saved ChatGPT registration is invalid.");
    // False because a record that cannot be read gives no token to revoke. The whole record is
    // deleted here, whereas signing out of a sound one keeps its registration.
    EXPECT_FALSE(must(client->sign_out(id)));
    EXPECT_EQ(vault.secret, std::nullopt);
  }
  EXPECT_EQ(error_of(client->account_status("a.b")), "The connection identifier is invalid.");
  // A well-formed URN, but its UUID is of version 1, as the first digit of the third group shows.
  EXPECT_EQ(error_of(create("urn:uuid:c232ab00-9414-11ec-b3c8-9f6bdeced846")),
            "The ChatGPT host identifier is invalid.");
}

TEST(SigningKeys, OnlyOneRsaSigningKeyOfThatIdIsUsed) {
  // A second key with the same id makes the choice ambiguous even if it has no other member, so
  // neither is used. A lone key with a wrong type, use or algorithm is an error instead.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"kid":"k","kty":"RSA","n":"AQAB","e":"AQAB"})", "key"},
      {R"({"kid":"k","kty":"RSA","n":"AQAB","e":"AQAB"},{"kid":"k"})", "not found"},
      {R"({"kid":"k","kty":"RSA","e":"AQAB"})", "not found"},
      {R"({"kid":"k","kty":"RSA","n":"AQAB","e":"AQAB","alg":"RS384"})", "unusable"},
      {R"({"kid":"k","kty":"RSA","n":"AQAB","e":"AQAB","use":"enc"})", "unusable"},
      {R"({"kid":"k","kty":"EC","n":"AQAB","e":"AQAB"})", "unusable"},
  };
  for (const auto& [keys, outcome] : cases) {
    const auto key = select_signing_key(test::parse_json(fmt::format(R"({{"keys":[{}]}})", keys)), "k");
    // Two layers are told apart: a failed result is "unusable", and a successful one that holds no
    // key is "not found".
    EXPECT_STREQ(!key ? "unusable" : *key ? "key" : "not found", outcome) << keys;
  }
}

}  // namespace
}  // namespace tavix::auth_chatgpt
