#pragma once

#include <mutex>

#include "official_agents/install.h"

namespace tavix::official_agents {

// The agents' programs: the user's own where there is one, or else a copy that we download into `folder`.
// Safe on any thread.
class AgentPrograms {
 public:
  AgentPrograms(os::Path folder, DownloadOptions options, const net::HttpClient& http)
      : folder_(std::move(folder)), options_(std::move(options)), http_(http) {}

  std::optional<os::Path> locate_agent_executable(Agent agent) const;

  // Installs the program when it is missing; once, however many ask at the same time.
  Result<> prepare_agent(Agent agent);

 private:
  const os::Path folder_;
  const DownloadOptions options_;
  const net::HttpClient& http_;

  std::mutex preparing_claude_;
  std::mutex preparing_antigravity_;
};

}  // namespace tavix::official_agents
