/*
 * Gives the window its commands for ChatGPT connections, each a thin handler that passes its
 * arguments on to the connections object. Only the usage page is opened straight through the
 * opener. The handlers keep references to both objects, so these must outlive the command table.
 */
#include "chatgpt/commands.h"

#include "chatgpt/connections.h"
#include "ipc/command_table.h"

namespace tavix::chatgpt {
namespace {

struct ChatGptSignOut {
  bool revocation_confirmed = false;

  static constexpr auto fields = json::fields("revocationConfirmed", &ChatGptSignOut::revocation_confirmed);
};

}  // namespace

void add_chatgpt_commands(ipc::CommandTable& table, Connections& connections, desktop::Opener& opener,
                          const std::string& usage_page) {
  table.add("chat_chatgpt_sign_in", {"id", "planConsent"},
            [&](const std::optional<std::string>& id, bool plan_consent) {
              using enum auth_chatgpt::PlanConsent;
              return connections.sign_in(id, plan_consent ? Ask : IfNeeded);
            });

  table.add("chat_chatgpt_sign_in_status", {"attemptId"},
            [&](const std::string& attempt_id) { return connections.sign_in_status(attempt_id); });

  table.add("chat_chatgpt_sign_in_cancel", {"attemptId"},
            [&](const std::string& attempt_id) { connections.cancel_sign_in(attempt_id); });

  table.add("chat_chatgpt_background_set", {"id", "allowed"}, [&](const std::string& id, bool allowed) {
    return connections.set_background_allowed(id, allowed);
  });

  table.add("chat_chatgpt_sign_out", {"id"}, [&](const std::string& id) -> Result<ChatGptSignOut> {
    // Keeps the connection, so the same id can sign in again later; no command here asks for its
    // removal.
    const bool confirmed = TRY(connections.disconnect(id, Disconnect::KeepConnection));
    return ChatGptSignOut{confirmed};
  });

  // The address is captured by value, because the parameter is a reference and the handler runs
  // after this function has returned.
  table.add("chat_chatgpt_usage_open", {}, [&opener, usage_page]() -> Result<> {
    if (usage_page.empty()) return fail("The ChatGPT usage page is not configured in this build.");
    return opener.open_url(usage_page).or_fail("Could not open ChatGPT usage.");
  });
}

}  // namespace tavix::chatgpt
