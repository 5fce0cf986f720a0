#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix::updates {

// A release that the feed offers for this platform.
struct Release {
  std::string version;
  std::string url;
  std::string signature;
};

// Where releases come from and how one takes the place of the running program. Calls block.
class Updater {
 public:
  using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

  virtual ~Updater() = default;

  // Nothing when no release is newer than the running program.
  virtual Result<std::optional<Release>> check() = 0;
  // The whole package, verified.
  virtual Result<std::string> download(const Release& release, const Progress& progress) = 0;
  virtual Result<> install(std::string_view package) = 0;
  // Asks the program to end and to start again.
  virtual void restart() = 0;
};

}  // namespace tavix::updates
