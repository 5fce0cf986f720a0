/*
 * Connects MCP servers, Composio, skills and plugins to the commands and to the turns of agents.
 * Inherited secrets are taught to the filter before anything else is built. Turns go through two
 * small adapters, which use the same live state as the commands. Skills are refreshed and servers
 * reconnected in start steps, and servers are disconnected at quit.
 */
#include <tavix/mcp/secrets.h>

#include "agent_bridge/tool_plugs.h"
#include "app/features.h"
#include "assembly/assembly.h"
#include "mcp_state/commands.h"
#include "mcp_state/composio.h"
#include "plugins/commands.h"
#include "skill_state/commands.h"
#include "skill_state/skill_state.h"

namespace tavix::app {
namespace {

// Splits the work between two objects: the saved servers connect, because a turn gives only an id,
// and the live state lists and calls the tools.
class McpServersForTurns final : public agent_bridge::McpServers {
 public:
  McpServersForTurns(McpState& state, SavedMcpServers& saved) : state_(state), saved_(saved) {}

  std::vector<std::string> connected_servers() override { return state_.connected_servers(); }
  // The turn's stop token goes along, so connecting can be given up when the turn is cancelled.
  Result<> connect_on_demand(const std::string& server_id, const std::stop_token& cancel) override {
    return saved_.connect_on_demand(server_id, cancel);
  }
  Result<json::Value> list_tools(const std::string& server_id) override {
    // A server whose tools cannot be had returns the error and not an empty list, so a turn can
    // tell the two apart.
    return json::to_value(TRY(state_.tools(server_id)));
  }
  Result<json::Value> call_tool(const std::string& server_id, const std::string& tool,
                                const json::Value& arguments, const std::stop_token& cancel) override {
    // The access is fixed to Any here, since the interface gives the turn no way to ask for less.
    return state_.call_tool(server_id, tool, arguments, ToolAccess::Any, cancel);
  }

 private:
  McpState& state_;
  SavedMcpServers& saved_;
};

class SkillsForTurns final : public agent_bridge::SkillLibrary {
 public:
  explicit SkillsForTurns(const SkillState& state) : state_(state) {}

  // Returns a snapshot by value, so a refresh during a turn does not change the list the turn
  // already holds.
  SkillState::Snapshot skills() override { return state_.skills(); }

 private:
  const SkillState& state_;
};

}  // namespace

IntegrationParts add_integrations(Assembly& assembly, ChatStore& store) {
  // Every command that an agent runs inherits them, and no keyring is needed to know them from the start.
  {
    // The inner block ends the batch as soon as the inherited secrets are taught, before the
    // filter is handed to the MCP state.
    const KnownSecrets::Batch batch(*assembly.secrets);
    mcp::inherited_secrets().teach(*assembly.secrets);
  }
  // The saved servers are built on this state, and Composio on both, so the order of these three
  // must stay.
  auto& mcp = assembly.make<McpState>(assembly.http, assembly.workers.stopping(), assembly.secrets.get());
  auto& servers = assembly.make<SavedMcpServers>(store, mcp, assembly.events, assembly.workers);
  auto& composio = assembly.make<Composio>(
      ComposioService{assembly.deployment.composio_endpoint, assembly.deployment.composio_key_prefix}, store,
      mcp, servers);
  auto& skills = assembly.make<SkillState>(store);

  add_mcp_commands(assembly.commands, servers, mcp);
  add_composio_commands(assembly.commands, composio);
  add_skill_commands(assembly.commands, store, skills, assembly.http);
  // Plugins reach into both worlds, so their commands get the MCP state and the skills that the
  // other commands use.
  add_plugin_commands(assembly.commands, store, mcp, skills);

  // The store's own action of this step has read the plugins' folders by then.
  assembly.on_start(StartStep::Skills, [&skills] { skills.refresh(); });
  // On a worker, because reading the servers may have to wait for the keyring.
  assembly.on_start(StartStep::McpReconnect, [&workers = assembly.workers, &servers] {
    // Only references are captured, so the servers must outlast the workers' queue. The step
    // itself ends once the job is posted, and later steps cannot count on the servers being
    // connected.
    workers.post([&servers] { servers.reconnect_all(); });
  });
  // Acts on the live state, so servers that were connected on demand during a turn are ended along
  // with the saved ones.
  assembly.on_quit(QuitStep::McpServers, [&mcp] { mcp.disconnect_all(); });
  return {.mcp = mcp,
          .servers_for_turns = assembly.make<McpServersForTurns>(mcp, servers),
          .skills_for_turns = assembly.make<SkillsForTurns>(skills)};
}

}  // namespace tavix::app
