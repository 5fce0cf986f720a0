/*
 * Carries out sign-in, permission for scheduled use and sign-out, keeping the provider row, the
 * credentials, the request gate and the list of attempts in step. A sign-in has two halves: the
 * caller's thread goes as far as opening the browser, and a worker completes it. The connection's
 * lock is held in parts of both halves but not between them, so a sign-out can come in the middle.
 * The second half notices this by the attempt's status and by the generation that the first half
 * noted.
 */
#include "chatgpt/connections.h"

#include <tavix/base/scope_exit.h>

#include "chat_store/providers.h"
#include "chatgpt/connection_rows.h"

namespace tavix::chatgpt {

using auth_chatgpt::PlanConsent;

Result<ChatGptSignIn> Connections::sign_in(const std::optional<std::string>& existing_id,
                                           PlanConsent consent) {
  const auto& environment = services_.session.environment();
  if (environment.issuer.empty() || environment.api_base.empty())
    return fail("ChatGPT sign-in is not configured in this build.");
  // Comes before the row is created, so a session that cannot start does not leave a new, unused
  // connection behind.
  TRY(services_.session.ensure_initialized());
  const auto connection_id =
      existing_id ? *existing_id : TRY(create_chatgpt_connection(services_.store, environment.api_base));

  auto started = TRY(start_sign_in(connection_id, consent));
  // Copied first, because the task below takes the rest of the started sign-in with it.
  auto ids = started.ids;
  services_.workers.post([this, attempt_id = ids.attempt_id, started = std::move(started)]() mutable {
    // Whatever happens to this task, the window must not poll for ever.
    auto outcome = ChatGptSignInStatus::failed("ChatGPT sign-in could not finish.");
    // Reads the outcome by reference when the task's scope ends, so it reports the last value
    // assigned. It is declared after the outcome and therefore runs while that still exists.
    const ScopeExit report([&] { services_.attempts.finish_attempt(attempt_id, outcome); });
    const auto status = finish_sign_in(std::move(started));
    outcome = status ? ChatGptSignInStatus{*status} : ChatGptSignInStatus::failed(status.error().message());
  });
  return ids;
}

Result<Connections::StartedSignIn> Connections::start_sign_in(const std::string& connection_id,
                                                              PlanConsent consent) {
  auto* const client = TRY(services_.session.ensure_initialized());
  const auto lock = services_.state.connection_lock(connection_id);
  // Called only for its error, which ends the sign-in if the id has no ChatGPT provider row.
  TRY(services_.store.providers().get_chatgpt_provider(connection_id));
  // Taken under the lock and handed to the second half, where any sign-out or other completed
  // sign-in since then makes it outdated.
  const auto generation = TRY(services_.state.connection_generation(connection_id));
  // A permission given under an earlier sign-in does not carry over; it has to be given again once
  // this attempt has ended.
  TRY(withdraw_scheduled_use(connection_id));

  auto pending = TRY(client->begin_sign_in(connection_id, consent));
  const auto attempt_id = pending.attempt_id();
  // Recorded before the browser opens, so that a failure to open it has an attempt to end and the
  // worker later finds one that is pending.
  services_.attempts.record_attempt(attempt_id, connection_id);
  // The opener's own error may repeat the address.
  if (!services_.opener.open_url(pending.authorize_url())) {
    constexpr const char* no_browser = "Could not open the system browser.";
    services_.attempts.finish_attempt(attempt_id, ChatGptSignInStatus::failed(no_browser));
    return fail(no_browser);
  }
  return StartedSignIn{{attempt_id, connection_id}, generation, *client, std::move(pending)};
}

Result<AttemptStatus> Connections::finish_sign_in(StartedSignIn started) {
  const auto& [attempt_id, connection_id] = started.ids;
  // Runs without the connection's lock, so a sign-out does not have to wait for the person at the
  // browser.
  auto completed = started.client.complete_sign_in(std::move(started.pending));
  // Giving up is a normal end of an attempt and is reported as a status, not as a failure with a
  // message.
  if (!completed && completed.error().kind() == auth_chatgpt::AuthFailure::Cancelled)
    return AttemptStatus::Cancelled;
  const auto account = TRY(std::move(completed));

  {
    const auto lock = services_.state.connection_lock(connection_id);
    const auto attempt = services_.attempts.attempt_status(attempt_id);
    // The attempt may have ended while the tokens were on their way, as when disconnect cancels
    // the pending ones. The gate is then left as it is.
    if (!attempt || attempt->status != AttemptStatus::Pending) return AttemptStatus::Cancelled;
    TRY(services_.store.providers().get_chatgpt_provider(connection_id));
    TRY(services_.state.complete_connection_sign_in(connection_id, started.generation));
  }

  // The lock ended with the block above, so loading the models does not hold up a sign-out.
  services_.window.present();
  // Without authorization for plan use the attempt still ends as Ready, but no models are loaded.
  if (account.plan_authorized) {
    TRY(services_.models.refresh_models(connection_id)
            .context("ChatGPT connected, but its models could not be loaded. Refresh models in Settings. "));
  }
  return AttemptStatus::Ready;
}

Result<ChatGptSignInStatus> Connections::sign_in_status(const std::string& attempt_id) {
  return services_.attempts.attempt_status(attempt_id);
}

void Connections::cancel_sign_in(const std::string& attempt_id) {
  // Asks only for a client that already exists: without one no sign-in is running, and there is no
  // reason to start the session. If the client does not accept the cancellation, the worker's
  // outcome stands.
  auto* const client = services_.session.existing_client();
  if (client && client->cancel_sign_in(attempt_id))
    services_.attempts.finish_attempt(attempt_id, {AttemptStatus::Cancelled});
}

Result<> Connections::set_background_allowed(const std::string& connection_id, bool allowed) {
  const auto lock = services_.state.connection_lock(connection_id);
  TRY(services_.store.providers().get_chatgpt_provider(connection_id));
  // Called for its failure on a removed connection; the generation itself is not needed.
  TRY(services_.state.connection_generation(connection_id));
  return allowed ? allow_scheduled_use(connection_id) : withdraw_scheduled_use(connection_id);
}

// The gate opens last and closes first, so a failed write leaves it closed.
Result<> Connections::allow_scheduled_use(const std::string& connection_id) {
  if (services_.attempts.has_pending_attempt(connection_id))
    return fail("Finish ChatGPT sign-in before enabling routines.");
  // An empty account means that nobody is signed in, which is refused just like an account without
  // plan authorization.
  const auto account = TRY(services_.session.account_status(connection_id));
  if (!account || !account->plan_authorized)
    return fail("Connect and authorize ChatGPT plan use before enabling routines.");
  TRY(services_.store.providers().set_background_allowed(connection_id, true));
  services_.state.allow_background(connection_id);
  return {};
}

Result<> Connections::withdraw_scheduled_use(const std::string& connection_id) {
  // Also stops scheduled requests that are already running, before the preference is written.
  services_.state.block_background(connection_id);
  return services_.store.providers().set_background_allowed(connection_id, false);
}

Result<bool> Connections::disconnect(const std::string& connection_id, Disconnect how) {
  const auto lock = services_.state.connection_lock(connection_id);
  TRY(services_.store.providers().get_chatgpt_provider(connection_id));
  // The gate closes before the tokens go, so no new request starts during the sign-out. The raised
  // generation also makes a sign-in that is under way fail to complete.
  services_.state.sign_out_connection(connection_id, how);
  services_.attempts.cancel_pending_attempts(connection_id);
  // The tokens go even when the database cannot be written.
  const auto preference_saved = withdraw_scheduled_use(connection_id);

  auto* const client = TRY(services_.session.ensure_initialized());
  const bool revoked = TRY(how == Disconnect::RemoveConnection ? client->remove_account(connection_id)
                                                               : client->sign_out(connection_id));
  // A preference that could not be saved is reported only now, after the tokens are dealt with,
  // and the message also tells whether the revocation was confirmed.
  if (preference_saved) return revoked;
  return fail("ChatGPT was disconnected locally, but its scheduled-use preference could not be saved{}",
              revoked ? "." : " and remote revocation could not be confirmed. Check Manage usage.");
}

}  // namespace tavix::chatgpt
