#pragma once

#include <string>

#include "chat_store/bots.h"

namespace tavix::chat {

// The host at which a cloud sandbox serves its desktop.
inline std::string cloud_desktop_host(const E2bRef& sandbox) {
  return fmt::format("6080-{}.{}", sandbox.sandbox_id, sandbox.domain);
}

}  // namespace tavix::chat
