// What the tools of a turn need from other features. Each is called from many turns at once.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/core/conversation.h>
#include <tavix/core/tools.h>

namespace tavix {
struct Skill;
}

namespace tavix::agent_bridge {

struct LeadContext;

class McpServers {
 public:
  virtual ~McpServers() = default;

  // Their ids, sorted.
  virtual std::vector<std::string> connected_servers() = 0;
  // Connects the saved server unless it is connected; one that is not saved is no error. It refuses a server
  // that the user disconnected. `cancel` gives up on the connect.
  virtual Result<> connect_on_demand(const std::string& server_id, const std::stop_token& cancel) = 0;
  // The tools of a connected server, as a JSON array of {name, description, inputSchema, annotations}.
  virtual Result<json::Value> list_tools(const std::string& server_id) = 0;
  // The server's result object. Every tool may be called, not only those that read. `cancel` abandons the
  // call, and the connection stays.
  virtual Result<json::Value> call_tool(const std::string& server_id, const std::string& tool,
                                        const json::Value& arguments, const std::stop_token& cancel) = 0;
};

class SkillLibrary {
 public:
  virtual ~SkillLibrary() = default;

  // The whole library as it is now, by name; never null. The tools do the searching and the filtering.
  virtual std::shared_ptr<const std::vector<Skill>> skills() = 0;
};

class MailTools {
 public:
  virtual ~MailTools() = default;

  // Nothing unless the bot's mailbox is active.
  virtual Result<std::optional<std::string>> mailbox_address(const std::string& bot_id) = 0;
  // mail.list, mail.read, mail.send and mail.reply.
  virtual Result<> mail_tool_definitions(core::ToolRegistry& registry) = 0;
  // A failure is the output {"error": text}. `cancel` ends the wait on the mail host.
  virtual core::ToolResult run_mail_tool(const std::string& bot_id, const core::ToolCall& call,
                                         const std::stop_token& cancel) = 0;
};

class TeamTools {
 public:
  virtual ~TeamTools() = default;

  // team.status, team.board and team.create_task.
  virtual Result<json::Value> team_tools_job(const std::string& bot_id, const core::ToolCall& call) = 0;
};

class TeamPlanning {
 public:
  virtual ~TeamPlanning() = default;

  // team.plan
  virtual Result<json::Value> delegate_to_team(const LeadContext& source, const std::string& brief) = 0;
};

// Bound when the turn runner is made; each lasts as long as the program.
struct ToolPlugs {
  McpServers& mcp;
  SkillLibrary& skills;
  MailTools& mail;
  TeamTools& teams;
  TeamPlanning& planning;
};

// Stands in for team tools and planning that are not there yet: each call fails as in a turn without them.
class AbsentTeamTools final : public TeamTools, public TeamPlanning {
 public:
  Result<json::Value> team_tools_job(const std::string&, const core::ToolCall&) override {
    return fail("Team tools are unavailable in this turn.");
  }
  Result<json::Value> delegate_to_team(const LeadContext&, const std::string&) override {
    return fail("Team planning is unavailable.");
  }
};

}  // namespace tavix::agent_bridge
