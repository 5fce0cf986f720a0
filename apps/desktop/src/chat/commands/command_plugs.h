// What the chat commands need from other features. Each is called from many commands at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chat_store/bots.h"

namespace tavix::chat {

// What the keyring holds for a ChatGPT connection.
struct ChatGptAccount {
  bool signed_in = false;
  bool plan_authorized = false;
  std::optional<std::string> email;
};

// Each call starts the sign-in session if that has not been done.
class ChatGptConnections {
 public:
  enum class SignOut { KeepConnection, RemoveConnection };

  virtual ~ChatGptConnections() = default;

  // Nothing when no account is stored.
  virtual Result<std::optional<ChatGptAccount>> chatgpt_account_status(const std::string& connection_id) = 0;
  // Tells whether the issuer confirmed that the tokens are revoked. The provider's row is left in place.
  virtual Result<bool> disconnect_chatgpt(const std::string& connection_id, SignOut how) = 0;
  // Stores the connection's models, and gives them.
  virtual Result<std::vector<std::string>> refresh_chatgpt_models(const std::string& connection_id) = 0;
};

class MailboxProvisioning {
 public:
  virtual ~MailboxProvisioning() = default;

  // For a bot that has just been given its profile. Returns at once.
  virtual void start_mailbox_provisioning(const Bot& bot) = 0;
};

}  // namespace tavix::chat
