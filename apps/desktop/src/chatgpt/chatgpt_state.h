#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/base/mutex.h>
#include <tavix/core/model_client.h>

namespace tavix::chatgpt {

// Goes up with every sign-out and every completed sign-in of a connection.
using Generation = std::uint64_t;

enum class Purpose { Interactive, Scheduled };
enum class Disconnect { KeepConnection, RemoveConnection };

// A model request stays registered for as long as a copy of this lives.
struct RequestGuard {
  std::string connection_id;
  std::shared_ptr<std::stop_source> cancel;
  Generation generation = 0;
};

// The gate that every model request on a ChatGPT connection passes, so that a sign-out, a new sign-in or a
// withdrawn permission also stops what is already running. Nothing here is stored. Safe on any thread.
class ChatGptState {
 public:
  // Keeps the operations on one connection apart. Model requests do not take it, so none delays a sign-out.
  [[nodiscard]] std::unique_lock<std::mutex> connection_lock(const std::string& connection_id);
  // Fails for a connection that was removed.
  Result<Generation> connection_generation(const std::string& connection_id);

  // `cancel` is requested when the request loses its right to run.
  Result<RequestGuard> begin_request(const std::string& connection_id, std::stop_source cancel,
                                     Purpose purpose, std::optional<Generation> expected);
  // Cheap enough for every streamed fragment.
  Result<void, core::ModelError> check_request(const RequestGuard& guard);

  // Also cancels the scheduled requests that are running.
  void block_background(const std::string& connection_id);
  void allow_background(const std::string& connection_id);

  // Both cancel every running request.
  void sign_out_connection(const std::string& connection_id, Disconnect how);
  // Fails when the connection has changed since the sign-in began, at generation `expected`.
  Result<> complete_connection_sign_in(const std::string& connection_id, Generation expected);

 private:
  struct Request {
    std::weak_ptr<std::stop_source> cancel;
    Purpose purpose;
  };

  struct ConnectionSession {
    std::mutex operation;
    std::vector<Request> requests;
    Generation generation = 0;
    bool sign_in_required = false;
    bool removed = false;
    bool background_blocked = false;
  };

  // Releases the lock first: a stop request runs other people's callbacks.
  // Without the lock, since a request may end at once and take it.
  static void cancel(const std::vector<Request>& requests);

  Mutex mutex_;
  // An entry is made at the first use of its id, and never erased.
  std::map<std::string, ConnectionSession> connections_ GUARDED_BY(mutex_);
};

}  // namespace tavix::chatgpt
