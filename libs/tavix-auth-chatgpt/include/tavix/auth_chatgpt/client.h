// Lets a ChatGPT account stand in for an API key: OAuth 2 with PKCE through the user's browser, and the
// upkeep of the tokens afterwards.
//
//   auto pending = TRY(client.begin_sign_in(id, PlanConsent::IfNeeded));
//   TRY(opener.open_url(pending.authorize_url()));
//   const auto account = TRY(client.complete_sign_in(std::move(pending)));
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <tavix/auth_chatgpt/error.h>
#include <tavix/auth_chatgpt/vault.h>
#include <tavix/base/clock.h>
#include <tavix/base/mutex.h>

namespace tavix::net {
class HttpClient;
}

namespace tavix::auth_chatgpt {

class IssuerClient;
class SignInProgress;
struct SignInRequest;
struct StoredAccount;

// What it refers to must outlive the client.
struct AuthEnvironment {
  const net::HttpClient& http;
  Clock& clock;
  Vault& vault;
  // Ends the wait for the browser when the program quits.
  std::stop_token stopping;
  std::string issuer;
  // The resource that the tokens are asked for.
  std::string api_base;
  Duration sign_in_limit = 5min;
};

struct AccountSummary {
  std::string client_id;
  std::optional<std::string> subject;
  std::optional<std::string> email;
  bool signed_in = false;
  bool plan_authorized = false;
  std::optional<std::uint64_t> expires_at;  // Unix seconds
};

enum class PlanConsent { IfNeeded, Ask };

// A sign-in that waits for the browser. Dropping it gives it up and closes its port.
class PendingSignIn {
 public:
  PendingSignIn(PendingSignIn&&) noexcept;
  ~PendingSignIn();

  const std::string& attempt_id() const;
  // May hold an ID token: it is for the browser alone.
  const std::string& authorize_url() const;

 private:
  friend class ChatGptAuthClient;
  explicit PendingSignIn(std::unique_ptr<SignInRequest> request);

  std::unique_ptr<SignInRequest> request_;
};

// Calls block and are safe on any thread. Those for one connection run one after the other, and each reads
// the vault anew: no token is kept in memory.
class ChatGptAuthClient {
 public:
  static AuthResult<std::unique_ptr<ChatGptAuthClient>> create(AuthEnvironment environment,
                                                               std::string host_id);
  ~ChatGptAuthClient();

  // Cancels the connection's earlier sign-ins.
  AuthResult<PendingSignIn> begin_sign_in(const std::string& connection_id, PlanConsent consent);
  // Waits for the browser's callback, and stores the account.
  AuthResult<AccountSummary> complete_sign_in(PendingSignIn pending);
  // False when there is no such sign-in, or its account is already stored.
  bool cancel_sign_in(const std::string& attempt_id);

  // Nothing when no account is stored.
  AuthResult<std::optional<AccountSummary>> account_status(const std::string& connection_id);

  // Refreshes a token that is about to expire.
  AuthResult<std::string> access_token(const std::string& connection_id);
  // Refreshes in any case, unless another request has replaced `rejected` since.
  AuthResult<std::string> access_token_after_rejection(const std::string& connection_id,
                                                       std::string_view rejected);

  // Both tell whether the issuer confirmed the revocation; the tokens are gone here either way. Signing out
  // keeps the registration for the next sign-in, unless its entry is damaged.
  AuthResult<bool> sign_out(const std::string& connection_id);
  AuthResult<bool> remove_account(const std::string& connection_id);

 private:
  struct OpenSignIn {
    std::string connection_id;
    std::weak_ptr<SignInProgress> progress;
  };

  ChatGptAuthClient(AuthEnvironment environment, std::string host_id);

  AuthResult<std::unique_lock<std::mutex>> account_lock(const std::string& connection_id);
  void cancel_connection_sign_ins(const std::string& connection_id);

  // These need the account's lock.
  AuthResult<std::optional<StoredAccount>> load_account(const std::string& connection_id);
  AuthResult<> save_account(const std::string& connection_id, const StoredAccount& account);
  AuthResult<> delete_account(const std::string& connection_id);
  AuthResult<StoredAccount> registration_for(SignInRequest& request, const std::string& client_id);
  AuthResult<> refresh(const std::string& connection_id, StoredAccount& account);
  AuthResult<bool> sign_out_account(const std::string& connection_id);

  AuthResult<std::string> valid_access_token(const std::string& connection_id,
                                             std::optional<std::string_view> rejected);

  const AuthEnvironment environment_;
  const std::string host_id_;
  const std::unique_ptr<IssuerClient> issuer_;

  // Guards the two maps. It is never held across a wait.
  Mutex mutex_;
  std::map<std::string, std::mutex> account_locks_ GUARDED_BY(mutex_);
  std::map<std::string, OpenSignIn> sign_ins_ GUARDED_BY(mutex_);  // by attempt id
};

}  // namespace tavix::auth_chatgpt
