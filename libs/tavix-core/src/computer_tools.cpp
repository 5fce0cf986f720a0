/*
 * Registers the embedded computer catalog and builds the plain success result and the errors of
 * computer automation. An error factory pairs a kind with a message pattern and the detail that
 * fills it.
 */
#include <tavix/core/computer_tools.h>

#include "embedded/tool_catalogs.h"

namespace tavix::core {

Result<void, ToolRegistryError> register_computer_tools(ToolRegistry& registry) {
  return registry.register_tools(read_tool_catalog(tool_catalogs().at("computer.json")));
}

ToolResult computer_tool_ok() {
  return {.success = true, .output = json::Object{{"ok", true}}};
}

AutomationError AutomationError::not_permitted(ComputerCapability capability) {
  return {AutomationErrorKind::NotPermitted, "capability is not permitted: {}",
          std::string(name_of(capability))};
}

AutomationError AutomationError::invalid_request(std::string detail) {
  return {AutomationErrorKind::InvalidRequest, "invalid automation request: {}", std::move(detail)};
}

AutomationError AutomationError::backend(std::string detail) {
  return {AutomationErrorKind::Backend, "backend error: {}", std::move(detail)};
}

ComputerToolError ComputerToolError::invalid_arguments(std::string detail) {
  return {ComputerToolErrorKind::InvalidArguments, "invalid tool arguments: {}", std::move(detail)};
}

// From the dispatcher, the detail is a whole AutomationError message, so the prefixes stack:
// "automation error: invalid automation request: window id cannot be empty".
ComputerToolError ComputerToolError::automation(std::string detail) {
  return {ComputerToolErrorKind::Automation, "automation error: {}", std::move(detail)};
}

}  // namespace tavix::core
