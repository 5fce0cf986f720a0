/*
 * Decides whether a model request may start and stops it when its connection changes. Each request
 * leaves a weak handle to its stop source in the connection's entry and carries the generation it
 * began at. A sign-out or a completed sign-in raises the generation and then requests a stop, so a
 * running request notices either by its stop source or by its next check. The shared mutex is held
 * only for short steps; longer operations on one connection take that connection's own mutex.
 */
#include "chatgpt/chatgpt_state.h"

#include <tavix/auth_chatgpt/error.h>

namespace tavix::chatgpt {

std::unique_lock<std::mutex> ChatGptState::connection_lock(const std::string& connection_id) {
  MutexLock lock(mutex_);
  auto& connection = connections_[connection_id];
  // Waiting for a long operation while holding the shared mutex would stall every other
  // connection. The reference stays good without it, since map entries do not move.
  lock.unlock();
  return std::unique_lock(connection.operation);
}

Result<Generation> ChatGptState::connection_generation(const std::string& connection_id) {
  const MutexLock lock(mutex_);
  const auto& connection = connections_[connection_id];
  if (connection.removed) return fail("This ChatGPT connection was removed. Add a new connection.");
  return connection.generation;
}

Result<RequestGuard> ChatGptState::begin_request(const std::string& connection_id, std::stop_source cancel,
                                                 Purpose purpose, std::optional<Generation> expected) {
  const MutexLock lock(mutex_);
  auto& connection = connections_[connection_id];
  if (connection.sign_in_required) return auth_chatgpt::fail_auth(auth_chatgpt::AuthFailure::SignInRequired);
  // A caller that saw generation 3 is refused once a sign-out has made it 4. Without an expected
  // value the request takes whatever generation is current.
  if (expected && *expected != connection.generation)
    return fail("ChatGPT connection changed. Start a new turn.");
  if (purpose == Purpose::Scheduled && connection.background_blocked)
    return fail("Scheduled ChatGPT plan use is not enabled.");

  RequestGuard guard{connection_id, std::make_shared<std::stop_source>(std::move(cancel)),
                     connection.generation};
  // Handles of finished requests are dropped here, so the list does not grow with every request
  // ever made.
  std::erase_if(connection.requests, [](const Request& request) { return request.cancel.expired(); });
  connection.requests.push_back({guard.cancel, purpose});
  return guard;
}

Result<void, core::ModelError> ChatGptState::check_request(const RequestGuard& guard) {
  const MutexLock lock(mutex_);
  // Both tests are needed: a sign-out raises the generation under the lock but requests the stops
  // after it, and a check in between sees only the generation.
  if (guard.cancel->stop_requested() || connections_[guard.connection_id].generation != guard.generation) {
    return fail(core::ModelError::provider("ChatGPT request cancelled. Reconnect or start a new turn."));
  }
  return {};
}

void ChatGptState::block_background(const std::string& connection_id) {
  MutexLock lock(mutex_);
  auto& connection = connections_[connection_id];
  connection.background_blocked = true;
  // Works on a copy and leaves the generation alone, so interactive requests stay registered and
  // go on running.
  auto scheduled = connection.requests;
  std::erase_if(scheduled, [](const Request& request) { return request.purpose != Purpose::Scheduled; });
  lock.unlock();
  cancel(scheduled);
}

void ChatGptState::allow_background(const std::string& connection_id) {
  const MutexLock lock(mutex_);
  connections_[connection_id].background_blocked = false;
}

void ChatGptState::sign_out_connection(const std::string& connection_id, Disconnect how) {
  MutexLock lock(mutex_);
  auto& connection = connections_[connection_id];
  connection.sign_in_required = true;
  connection.background_blocked = true;
  if (how == Disconnect::RemoveConnection) connection.removed = true;
  ++connection.generation;
  // Taking the list under the lock means that a request registered later is not cancelled by this
  // sign-out.
  const auto requests = std::exchange(connection.requests, {});
  lock.unlock();
  cancel(requests);
}

Result<> ChatGptState::complete_connection_sign_in(const std::string& connection_id, Generation expected) {
  MutexLock lock(mutex_);
  auto& connection = connections_[connection_id];
  // A sign-in begun at generation 5 fails here if a sign-out has since made it 6.
  if (connection.removed || connection.generation != expected) return fail("ChatGPT sign-in was cancelled.");
  connection.sign_in_required = false;
  // Raised here as well, so requests of the earlier sign-in stop, and a second completion with the
  // same expected value fails. Scheduled use stays blocked until allow_background is called.
  ++connection.generation;
  const auto requests = std::exchange(connection.requests, {});
  lock.unlock();
  cancel(requests);
  return {};
}

void ChatGptState::cancel(const std::vector<Request>& requests) {
  for (const auto& request : requests) {
    if (const auto source = request.cancel.lock()) source->request_stop();
  }
}

}  // namespace tavix::chatgpt
