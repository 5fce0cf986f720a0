#include "context/identity.h"

#include <tavix/os/environment.h>

namespace tavix::context {

std::string_view version() {
  return TAVIX_VERSION;
}

Result<os::Path> app_data_dir() {
  auto folder = TRY(os::data_home().context("failed to resolve app data directory: ")) / identifier;
  TRY(os::create_private_folders(folder).context("failed to create app data directory: "));
  // Another component, such as the web view, may have created it first.
  std::error_code error;
  permissions(folder, std::filesystem::perms::owner_all, error);
  if (error) return fail("failed to create app data directory: {}", error.message());
  return folder;
}

}  // namespace tavix::context
