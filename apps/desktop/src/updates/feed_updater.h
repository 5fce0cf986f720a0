#pragma once

#include <tavix/net/http.h>
#include <tavix/os/files.h>

#include "desktop/desktop.h"
#include "updates/updater.h"

namespace tavix::updates {

struct FeedOptions {
  std::string feed;
  std::string public_key;
  std::string current_version;
  os::Path program_folder;
};

// Updates from the latest.json that scripts/package writes (docs/deployment.md). Nothing of the feed is
// trusted: the signature names the version and the platform, and is checked before a release counts as
// offered, so that a forged feed can neither bring back an old package nor hold up the user's work.
class FeedUpdater final : public Updater {
 public:
  FeedUpdater(FeedOptions options, const net::HttpClient& http, desktop::Lifecycle& lifecycle)
      : options_(std::move(options)), http_(http), lifecycle_(lifecycle) {}

  Result<std::optional<Release>> check() override;
  Result<std::string> download(const Release& release, const Progress& progress) override;
  Result<> install(std::string_view package) override;
  void restart() override { lifecycle_.restart(); }

 private:
  const FeedOptions options_;
  const net::HttpClient& http_;
  desktop::Lifecycle& lifecycle_;
};

// This build's key in the feed, such as "linux-x86_64".
std::string platform_name();

}  // namespace tavix::updates
