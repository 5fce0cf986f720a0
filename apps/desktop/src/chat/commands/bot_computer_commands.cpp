// The computer that a bot has chosen, and its cloud sandbox.
#include <tavix/e2b/service.h>

#include "chat/commands/cloud_desktop.h"
#include "chat/commands/commands.h"
#include "chat_store/settings.h"
#include "desktop/desktop.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

// Nothing when no key is set.
Result<std::optional<e2b::E2bClient>> cloud_client(ChatStore& store, const e2b::E2bService& cloud) {
  auto api_key = TRY(store.settings().get_setting(setting::e2b_api_key)).value_or("");
  if (api_key.empty()) return std::nullopt;
  return cloud.desktop_client(std::move(api_key));
}

// While the service was being asked, a turn may have stored another sandbox, which must not be lost.
void forget_cloud_sandbox(BotSandbox& sandbox, const E2bRef& released) {
  if (sandbox.e2b == released) sandbox.e2b = {};
}

Result<BotSandbox> choose_computer(ChatStore& store, const e2b::E2bService& cloud, const std::string& bot_id,
                                   std::string_view provider) {
  const auto kind = enum_from_name<ComputerKind>(provider).value_or(ComputerKind::Unset);
  if (kind == ComputerKind::Unset) return fail("sandbox provider must be host, e2b or vm");
  auto stored = TRY(store.bots().get_bot(bot_id)).sandbox;
  if (stored.provider == kind) return stored;

  const bool leaves_cloud = kind != ComputerKind::E2b && !stored.e2b.sandbox_id.empty();
  if (leaves_cloud) {
    // Should this fail, the service ends the sandbox when its time is up.
    if (const auto client = TRY(cloud_client(store, cloud)))
      client->pause_sandbox(stored.e2b.sandbox_id).ignore();
  }
  return store.bots().update_bot_sandbox(bot_id, [&](BotSandbox& sandbox) {
    sandbox.provider = kind;
    if (leaves_cloud) forget_cloud_sandbox(sandbox, stored.e2b);
  });
}

Result<std::string> open_cloud_desktop(ChatStore& store, desktop::Opener& opener, const std::string& bot_id) {
  const auto stored = TRY(store.bots().get_bot(bot_id)).sandbox.e2b;
  if (stored.sandbox_id.empty()) return fail("this agent has no cloud sandbox yet — run a mission first");
  auto url = fmt::format("https://{}/vnc.html?autoconnect=true&resize=scale", cloud_desktop_host(stored));
  TRY(opener.open_url(url));
  return url;
}

// The bot keeps a sandbox that could not be deleted, so that the person can try again.
Result<BotSandbox> delete_cloud_sandbox(ChatStore& store, const e2b::E2bService& cloud,
                                        const std::string& bot_id) {
  const auto stored = TRY(store.bots().get_bot(bot_id)).sandbox.e2b;
  if (!stored.sandbox_id.empty()) {
    const auto client = TRY(cloud_client(store, cloud));
    if (!client) return fail("no E2B API key configured");
    TRY(client->kill_sandbox(stored.sandbox_id));
  }
  return store.bots().update_bot_sandbox(bot_id,
                                         [&](BotSandbox& sandbox) { forget_cloud_sandbox(sandbox, stored); });
}

}  // namespace

void add_bot_computer_commands(ipc::CommandTable& table, ChatStore& store, const e2b::E2bService& cloud,
                               desktop::Opener& opener) {
  table.add("chat_bot_provider_set", {"botId", "provider"},
            [&](const std::string& bot_id, const std::string& provider) {
              return choose_computer(store, cloud, bot_id, provider);
            });

  table.add("chat_bot_e2b_live_view", {"botId"},
            [&](const std::string& bot_id) { return open_cloud_desktop(store, opener, bot_id); });

  table.add("chat_bot_e2b_release", {"botId"},
            [&](const std::string& bot_id) { return delete_cloud_sandbox(store, cloud, bot_id); });
}

}  // namespace tavix::chat
