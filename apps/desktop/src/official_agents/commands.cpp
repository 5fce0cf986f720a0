/*
 * Offers the agents to the page as commands: prepare installs a program, start opens a session for
 * it, and input and close then name that session by id. Each command turns away callers other than
 * the embedded page before it touches programs or sessions. Events flow back over the channel that
 * the page passes to start.
 */
#include "official_agents/commands.h"

#include "ipc/channel.h"

namespace tavix::official_agents {
namespace {

using ipc::Caller;

// An agent acts on this machine in the user's name, so a remote server's page gets none.
Result<> require_local_window(const Caller& caller) {
  if (!caller.is_embedded_page) return fail("Open the local desktop app to use this agent.");
  return {};
}

// The callback outlives the command that made it, so it keeps its own copy of the caller and the
// channel's id.
SendEvent channel_to(const Caller& caller, ipc::Channel<AgentEvent> channel) {
  return [caller, channel = std::move(channel.id)](const AgentEvent& event) {
    return caller.send_on_channel(channel, event.to_json());
  };
}

}  // namespace

void add_official_agent_commands(ipc::CommandTable& table, AgentPrograms& programs, Sessions& sessions,
                                 const updates::UpdateGate& update_gate) {
  // The handlers capture by reference, so programs, sessions and the gate must outlive the table.
  table.add("official_agent_prepare", {"agent"}, [&](const Caller& caller, Agent agent) -> Result<> {
    TRY(require_local_window(caller));
    return programs.prepare_agent(agent);
  });

  table.add("official_agent_connected", {"agent"}, [&](const Caller& caller, Agent agent) -> Result<bool> {
    TRY(require_local_window(caller));
    return sessions.agent_connected(agent);
  });

  table.add("official_agent_start", {"agent", "connectOnly", "events"},
            [&](const Caller& caller, Agent agent, bool connect_only,
                ipc::Channel<AgentEvent> channel) -> Result<std::optional<std::string>> {
              TRY(update_gate.require_up_to_date());
              TRY(require_local_window(caller));
              // Starting never downloads anything; the page has to let the prepare command finish
              // first.
              const auto program = programs.locate_agent_executable(agent);
              if (!program) return fail("The agent is still being prepared.");
              // page_gone ties the session to its page, so it closes when that page goes away.
              return sessions.start(agent, connect_only ? Purpose::SignIn : Purpose::Work, *program,
                                    channel_to(caller, std::move(channel)), caller.page_gone);
            });

  table.add("official_agent_input", {"id", "input"},
            [&](const Caller& caller, const std::string& id, const Input& input) -> Result<> {
              TRY(require_local_window(caller));
              return sessions.send_input(id, input);
            });

  table.add("official_agent_close", {"id"}, [&](const Caller& caller, const std::string& id) -> Result<> {
    TRY(require_local_window(caller));
    sessions.close(id);
    return {};
  });
}

}  // namespace tavix::official_agents
