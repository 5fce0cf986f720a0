#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/function_ref.h>
#include <tavix/json/record.h>

#include "chat_store/chat_store.h"
#include "chat_store/computer_kind.h"
#include "chat_store/professional_profile.h"

namespace tavix {

struct BotSetup {
  std::string role;
  std::string duties;
  std::string boundaries;

  bool operator==(const BotSetup&) const = default;

  static constexpr auto fields = json::fields("role", json::defaulted(&BotSetup::role),      //
                                              "duties", json::defaulted(&BotSetup::duties),  //
                                              "boundaries", json::defaulted(&BotSetup::boundaries));
};

// A folder of the host that a bot may use.
struct GrantView {
  std::string path;
  std::string access;  // "ro" or "rw"

  bool operator==(const GrantView&) const = default;

  static constexpr auto fields = json::fields("path", &GrantView::path, "access", &GrantView::access);
};

// A bot's cloud sandbox; the id is empty when it has none.
struct E2bRef {
  std::string sandbox_id;
  std::string domain;

  bool operator==(const E2bRef&) const = default;

  static constexpr auto fields = json::fields("sandboxId", json::defaulted(&E2bRef::sandbox_id),  //
                                              "domain", json::defaulted(&E2bRef::domain));
};

struct BotSandbox {
  std::vector<GrantView> grants;
  ComputerKind provider = ComputerKind::Unset;
  E2bRef e2b;
  std::string vm;  // the name of the bot's local VM, if it has one

  bool operator==(const BotSandbox&) const = default;

  static constexpr auto fields = json::fields("grants", json::defaulted(&BotSandbox::grants),      //
                                              "provider", json::defaulted(&BotSandbox::provider),  //
                                              "e2b", json::defaulted(&BotSandbox::e2b),            //
                                              "vm", json::defaulted(&BotSandbox::vm));
};

struct Bot {
  std::string id;
  std::string name;
  std::string system_prompt;
  std::string model;  // blank for the default model
  BotSetup setup;
  BotSandbox sandbox;
  std::optional<ProfessionalProfile> professional_profile;
  std::string created_at;

  static constexpr auto fields = json::fields("id", &Bot::id,                                     //
                                              "name", &Bot::name,                                 //
                                              "systemPrompt", &Bot::system_prompt,                //
                                              "model", &Bot::model,                               //
                                              "setup", &Bot::setup,                               //
                                              "sandbox", &Bot::sandbox,                           //
                                              "professionalProfile", &Bot::professional_profile,  //
                                              "createdAt", &Bot::created_at);
};

struct NewBot {
  std::string name;
  std::string model;
  BotSetup setup;
  std::optional<ProfessionalProfile> profile;  // made from the setup when absent
};

namespace sql {
class Executor;
}

class BotStore : public StorePart {
 public:
  using StorePart::StorePart;

  // Oldest first.
  Result<std::vector<Bot>> list_bots();
  // Fails for an unknown id.
  Result<Bot> get_bot(std::string_view id);

  Result<Bot> create_bot(NewBot bot);
  // The same, as one step of the caller's transaction.
  Result<Bot> create_bot(sql::Executor& transaction, NewBot bot);
  // With its threads, routines, membership and mailbox. An unknown id is no error.
  Result<> delete_bot(std::string_view id);

  // For these too an unknown id is no error.
  Result<> set_bot_setup(std::string_view id, const BotSetup& setup);
  Result<> set_system_prompt(std::string_view id, std::string_view prompt);
  // A bot that has a profile keeps it.
  Result<> set_professional_profile(std::string_view id, const ProfessionalProfile& profile);

  // Lets `change` edit the sandbox as it is stored now, and returns the result. There is no way to store
  // a whole record: a stale copy would bring back a grant that was revoked meanwhile. `change` runs
  // inside a transaction and must do nothing but set fields.
  Result<BotSandbox> update_bot_sandbox(std::string_view id, FunctionRef<void(BotSandbox&)> change);

  // The bot's own model, or else the default one.
  Result<std::string> model_for_bot(const Bot& bot);
  // The local VMs that a bot or a thread still names, sorted.
  Result<std::vector<std::string>> referenced_vm_names();
};

}  // namespace tavix
