#pragma once

#include <tavix/core/tools.h>

namespace tavix::core {

// The browser.* tools, with which a model drives the tabs of the user's own browser.
Result<void, ToolRegistryError> register_browser_tools(ToolRegistry& registry);

}  // namespace tavix::core
