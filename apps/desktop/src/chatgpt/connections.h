#pragma once

#include <optional>
#include <string>

#include <tavix/base/workers.h>

#include "chatgpt/models.h"
#include "chatgpt/sign_in_attempts.h"
#include "desktop/desktop.h"

namespace tavix::chatgpt {

struct ChatGptSignIn {
  std::string attempt_id;
  std::string provider_id;

  static constexpr auto fields = json::fields("attemptId", &ChatGptSignIn::attempt_id,  //
                                              "providerId", &ChatGptSignIn::provider_id);
};

struct ConnectionServices {
  ChatStore& store;
  ChatGptSession& session;
  ChatGptState& state;
  SignInAttempts& attempts;
  ChatGptModels& models;
  desktop::Opener& opener;
  desktop::Window& window;
  Workers& workers;
};

// What a person does with ChatGPT connections. Calls block and are safe on any thread.
class Connections {
 public:
  explicit Connections(ConnectionServices services) : services_(services) {}

  // Makes a new connection when none is named. Returns once the browser has been asked to open; the rest
  // runs on a worker and ends the attempt. Scheduled use is off from here on.
  Result<ChatGptSignIn> sign_in(const std::optional<std::string>& existing_id,
                                auth_chatgpt::PlanConsent consent);
  Result<ChatGptSignInStatus> sign_in_status(const std::string& attempt_id);
  void cancel_sign_in(const std::string& attempt_id);

  Result<> set_background_allowed(const std::string& connection_id, bool allowed);

  // Tells whether the issuer confirmed the revocation. The provider's row stays in either case.
  Result<bool> disconnect(const std::string& connection_id, Disconnect how);

 private:
  struct StartedSignIn {
    ChatGptSignIn ids;
    Generation generation;
    auth_chatgpt::ChatGptAuthClient& client;
    auth_chatgpt::PendingSignIn pending;
  };

  Result<StartedSignIn> start_sign_in(const std::string& connection_id, auth_chatgpt::PlanConsent consent);
  Result<AttemptStatus> finish_sign_in(StartedSignIn started);
  // Both need the connection's lock.
  Result<> allow_scheduled_use(const std::string& connection_id);
  Result<> withdraw_scheduled_use(const std::string& connection_id);

  const ConnectionServices services_;
};

}  // namespace tavix::chatgpt
