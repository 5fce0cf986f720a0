#pragma once

#include <map>

#include <tavix/base/mutex.h>
#include <tavix/base/workers.h>

#include "desktop/desktop.h"
#include "official_agents/agent_session.h"

namespace tavix::official_agents {

// The running sessions, at most one for each agent, and the memory of which agents are signed in: an empty
// file for each in `sign_in_folder`. Quitting closes every session. Safe on any thread.
class Sessions {
 public:
  Sessions(os::Path sign_in_folder, desktop::FolderPicker& picker, Workers& workers)
      : sign_in_folder_(std::move(sign_in_folder)), picker_(picker), workers_(workers) {}

  bool agent_connected(Agent agent) const;

  // The session's id; nothing when the user picks no folder or the program is quitting. Events may be sent
  // before this returns. Only the page that asked knows the id, so the session is closed when that is gone.
  Result<std::optional<std::string>> start(Agent agent, Purpose purpose, const os::Path& program,
                                           SendEvent send, std::stop_token page_gone);
  Result<> send_input(const std::string& id, const Input& input);
  // The session sends no final event.
  void close(const std::string& id);

 private:
  Result<std::optional<os::Path>> choose_working_folder(Agent agent, Purpose purpose, std::stop_token stop);
  void run_agent_session(const std::string& id, AgentSession& session, const SendEvent& send);
  Result<> record_sign_in(Agent agent, const AgentEvent& final_event) const;
  os::Path sign_in_marker_path(Agent agent) const { return sign_in_folder_ / program_name(agent); }

  const os::Path sign_in_folder_;
  desktop::FolderPicker& picker_;
  Workers& workers_;

  // Never held while a session's input waits.
  Mutex mutex_;
  std::map<std::string, std::shared_ptr<AgentSession>> sessions_ GUARDED_BY(mutex_);
};

}  // namespace tavix::official_agents
