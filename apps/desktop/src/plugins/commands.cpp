/*
 * Registers three commands that hand plugin requests to the store, then bring the MCP connections
 * and skills into line with what it saved. The handlers capture by reference, so the store and
 * both states must outlive them.
 */
#include "plugins/commands.h"

#include <tavix/base/text.h>

#include "chat_store/plugins.h"
#include "ipc/command_table.h"
#include "mcp_state/mcp_state.h"
#include "skill_state/skill_state.h"

namespace tavix {

void add_plugin_commands(ipc::CommandTable& table, ChatStore& store, McpState& mcp, SkillState& skills) {
  table.add("chat_plugins_list", {}, [&] { return store.plugins().list_plugins(); });
  // Its servers are saved, and none is started.
  table.add("chat_plugin_install", {"path"}, [&](const std::string& path) -> Result<Plugin> {
    auto plugin = TRY(store.plugins().install_plugin(text::trim(path)));
    skills.refresh();
    return plugin;
  });
  table.add("chat_plugin_remove", {"id"}, [&](const std::string& id) -> Result<> {
    // A removal that fails leaves here, before any server is disconnected or skill refreshed.
    for (const auto& server_id : TRY(store.plugins().remove_plugin(id))) mcp.disconnect(server_id);
    skills.refresh();
    return {};
  });
}

}  // namespace tavix
