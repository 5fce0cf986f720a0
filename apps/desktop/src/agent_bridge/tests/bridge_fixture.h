#pragma once

#include <tavix/base/known_secrets.h>
#include <tavix/base/workers.h>

#include "agent_bridge/agent_turn.h"
#include "agent_bridge/tool_services.h"
#include "chat_store/bots.h"
#include "chat_store/skills.h"
#include "chat_store/testing/store_fixture.h"
#include "host_tools/host_workspace.h"
#include "memory_store/memory_store.h"

namespace tavix::agent_bridge {

// Every feature that plugs into the tools. Those that run a call answer with what they were given.
struct FakeFeatures : McpServers, SkillLibrary, MailTools, TeamTools, TeamPlanning {
  std::vector<std::string> connected_servers() override { return connected; }
  Result<> connect_on_demand(const std::string& id, const std::stop_token&) override {
    connected.push_back(id);
    return {};
  }
  Result<json::Value> list_tools(const std::string& id) override {
    if (std::ranges::count(connected, id) == 0) return fail("MCP server not connected: {}", id);
    return json::Array{"echo"};
  }
  Result<json::Value> call_tool(const std::string&, const std::string&, const json::Value& arguments,
                                const std::stop_token&) override {
    return arguments;
  }

  std::shared_ptr<const std::vector<Skill>> skills() override {
    return std::make_shared<const std::vector<Skill>>(library);
  }

  Result<std::optional<std::string>> mailbox_address(const std::string&) override { return mailbox; }
  Result<> mail_tool_definitions(core::ToolRegistry& registry) override {
    TRY(registry.register_tool({.name = "mail.list"}));
    return {};
  }
  core::ToolResult run_mail_tool(const std::string& bot_id, const core::ToolCall&,
                                 const std::stop_token&) override {
    return {true, bot_id};
  }

  Result<json::Value> team_tools_job(const std::string&, const core::ToolCall& call) override {
    return call.name;
  }
  Result<json::Value> delegate_to_team(const LeadContext& source, const std::string& brief) override {
    return json::Array{source.message_id, brief};
  }

  std::vector<std::string> connected;
  std::vector<Skill> library;
  Result<std::optional<std::string>> mailbox = std::nullopt;
};

class BridgeFixture : public test::StoreFixture {
 protected:
  Uuid create_bot() {
    return test::must(Uuid::parse(test::must(store->bots().create_bot({.name = "Ada"})).id));
  }

  const Uuid bot = create_bot();
  const std::filesystem::path workspace = test::must(host_tools::workspace_dir(folder.path(), bot));
  const std::shared_ptr<core::SandboxBackend> sandbox =
      test::must(host_tools::host_workspace_sandbox(workspace, {}, {}));
  MemoryStore memory{folder / "memory.json"};
  FakeFeatures features;
  ToolPlugs plugs{features, features, features, features, features};
  Workers workers;
  KnownSecrets secrets;
  const ToolServices services{*store, memory, clock, workers, plugs, secrets};
};

}  // namespace tavix::agent_bridge
