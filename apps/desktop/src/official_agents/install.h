// Downloading an agent's current release from its publisher.
#pragma once

#include <cstdint>

#include <tavix/net/http.h>
#include <tavix/os/files.h>

#include "official_agents/records.h"

namespace tavix::official_agents {

struct DownloadOptions {
  std::string claude_release_base;
  std::string antigravity_updater_origin;
  std::string antigravity_archive_host;
  // Of the download, and of the program in an archive.
  std::uint64_t max_size = 512 * 1024 * 1024;
};

// Puts the program into `folder` once its digest is the published one. A failure leaves no file behind.
Result<> install_agent(Agent agent, const os::Path& folder, const DownloadOptions& options,
                       const net::HttpClient& http);

}  // namespace tavix::official_agents
