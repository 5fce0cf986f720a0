/*
 * Adds the tools of the embedded browser catalog to a registry, up to the first failure.
 */
#include <tavix/core/browser_tools.h>

#include "embedded/tool_catalogs.h"

namespace tavix::core {

Result<void, ToolRegistryError> register_browser_tools(ToolRegistry& registry) {
  return registry.register_tools(read_tool_catalog(tool_catalogs().at("browser.json")));
}

}  // namespace tavix::core
