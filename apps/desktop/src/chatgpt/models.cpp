/*
 * Opens model clients for ChatGPT connections and refreshes the stored list of models. A caller
 * first takes a `ChatGptConnectionAuth`, then trades it for a client whose request is registered
 * with the gate in `ChatGptState`. Model calls, token fetches and streamed text then go through
 * that registration, so a sign-out or a cancel shuts them off together. The connection's lock is
 * held around reads and writes of its state, but not during a transfer.
 */
#include "chatgpt/models.h"

#include <tavix/base/wait.h>

#include "chat_store/providers.h"
#include "chatgpt/connection_rows.h"

namespace tavix::chatgpt {
namespace {

using auth_chatgpt::ChatGptAuthClient;
using core::ModelError;
using core::ModelRequest;
using core::ModelResponse;

// Ties a guard to the gate that issued it. The model client and its token source hold copies with
// the same guard, so both are refused at the same moment. The gate is held by reference and must
// outlive every copy.
class RegisteredRequest {
 public:
  RegisteredRequest(ChatGptState& state, RequestGuard guard) : state_(state), guard_(std::move(guard)) {}

  const RequestGuard& guard() const { return guard_; }
  Result<void, ModelError> check() const { return state_.check_request(guard_); }

  // What `call` brings back after a cancel is discarded, and so is the failure of a transfer that it ended.
  template <typename Call>
  std::invoke_result_t<Call> checked(Call call) const {
    // A request that is already refused makes no call at all.
    TRY(check());
    auto result = call();
    // A cancel can come while `call` blocks. Its error then replaces the result, whether that was
    // a success or a failure.
    TRY(check());
    return result;
  }

 private:
  ChatGptState& state_;
  RequestGuard guard_;
};

// Gives the adapter its access tokens from the sign-in client. The gate is asked before and after
// each fetch, so a token that arrives after a sign-out is dropped instead of being sent with a
// request.
class ChatGptTokenSource final : public model_openai::ChatGptTokenSource {
 public:
  ChatGptTokenSource(RegisteredRequest request, ChatGptAuthClient& client)
      : request_(std::move(request)), client_(client) {}

  Result<std::string, ModelError> access_token() override {
    return request_.checked([&] { return for_model(client_.access_token(request_.guard().connection_id)); });
  }

  Result<std::string, ModelError> access_token_after_rejection(std::string_view rejected) override {
    return request_.checked([&] {
      return for_model(client_.access_token_after_rejection(request_.guard().connection_id, rejected));
    });
  }

 private:
  static Result<std::string, ModelError> for_model(auth_chatgpt::AuthResult<std::string> token) {
    // Only the message of the auth error survives, since the adapter's interface knows nothing but
    // `ModelError`.
    return std::move(token).map_error(
        [](const Error& error) { return ModelError::provider(error.message()); });
  }

  RegisteredRequest request_;
  ChatGptAuthClient& client_;
};

class ChatGptModelClient final : public core::ModelClient {
 public:
  // The parameter `request` is moved from at once, so the later initializers read the member
  // `request_`. They run in the order the members are declared: `stop_` needs the guard in
  // `request_`, and `adapter_` needs the token of `stop_`.
  ChatGptModelClient(RegisteredRequest request, ChatGptAuthClient& client,
                     const auth_chatgpt::AuthEnvironment& environment,
                     model_openai::ChatGptAddresses addresses, std::stop_token abort)
      : request_(std::move(request)),
        stop_(request_.guard().cancel->get_token(), std::move(abort)),
        adapter_({environment.http, environment.clock, stop_.token()}, std::move(addresses),
                 std::make_shared<ChatGptTokenSource>(request_, client)) {}

  Result<ModelResponse, ModelError> complete(const ModelRequest& request) override {
    return complete_streaming(request, [](std::string_view) {});
  }

  Result<ModelResponse, ModelError> complete_detached(const ModelRequest& request) override {
    return request_.checked([&] { return adapter_.complete_detached(request); });
  }

  Result<ModelResponse, ModelError> complete_streaming(const ModelRequest& request,
                                                       core::TextCallback on_text) override {
    // The check in `checked` comes only once the whole stream has ended, so each piece of text is
    // checked here before the caller sees it.
    const auto guarded_delta_sink = [&](std::string_view text) {
      if (request_.check()) on_text(text);
    };
    return request_.checked([&] { return adapter_.complete_streaming(request, guarded_delta_sink); });
  }

  Result<std::vector<model_openai::ChatGptModel>, ModelError> list_models() const {
    return request_.checked([&] { return adapter_.list_models(); });
  }

 private:
  RegisteredRequest request_;
  // A stream that may no longer be read should not go on spending the plan.
  LinkedStop stop_;
  // Must stay below `request_` and `stop_`, from which it is built.
  model_openai::ChatGptAdapter adapter_;
};

}  // namespace

Result<ChatGptConnectionAuth> ChatGptModels::connection_auth(const std::string& connection_id) {
  // Held across both reads, so the generation returned goes with the account status that was
  // checked.
  const auto lock = state_.connection_lock(connection_id);
  const auto generation = TRY(state_.connection_generation(connection_id));
  const auto account = TRY(session_.account_status(connection_id));
  if (!account || !account->signed_in)
    return auth_chatgpt::fail_auth(auth_chatgpt::AuthFailure::SignInRequired);
  if (!account->plan_authorized) return fail("Authorize ChatGPT plan use for this connection in Settings.");
  return ChatGptConnectionAuth{connection_id, generation};
}

Result<std::unique_ptr<core::ModelClient>> ChatGptModels::open_client(const ChatGptConnectionAuth& auth,
                                                                      Purpose purpose,
                                                                      std::stop_source cancel,
                                                                      std::stop_token abort) {
  // Comes before the registration, so a failure here leaves no request at the gate.
  auto* const client = TRY(session_.ensure_initialized());
  // Passing `auth.generation` makes the gate refuse an `auth` that has gone stale, as when the
  // connection was signed out and in again since `connection_auth`.
  auto guard = TRY(state_.begin_request(auth.connection_id, std::move(cancel), purpose, auth.generation));
  return std::make_unique<ChatGptModelClient>(RegisteredRequest(state_, std::move(guard)), *client,
                                              session_.environment(), addresses_, std::move(abort));
}

Result<std::vector<std::string>> ChatGptModels::refresh_models(const std::string& connection_id) {
  auto* const client = TRY(session_.ensure_initialized());
  auto lock = state_.connection_lock(connection_id);
  // Only the failure matters here: a connection without a provider row stops before anything is
  // fetched.
  TRY(store_.providers().get_chatgpt_provider(connection_id));
  // No generation is expected, so the request starts under the current one. The stop source is new
  // and no caller holds it.
  auto guard =
      TRY(state_.begin_request(connection_id, std::stop_source(), Purpose::Interactive, std::nullopt));
  const RegisteredRequest request(state_, std::move(guard));
  // Fetching the catalog may take long, and `connection_auth` for this connection would wait on
  // the lock all the while.
  lock.unlock();

  const auto& environment = session_.environment();
  const ChatGptModelClient account(request, *client, environment, addresses_, environment.stopping);
  const auto catalog = TRY(account.list_models());

  lock.lock();
  // The connection may have changed between the last check in `list_models` and taking the lock
  // again. Checking under the lock keeps an outdated catalog out of the store.
  TRY(request.check());
  return set_chatgpt_models(store_, connection_id, catalog);
}

}  // namespace tavix::chatgpt
