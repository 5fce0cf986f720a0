// The tools with which a model sees and drives a desktop, and what their dispatcher answers with.
#pragma once

#include <string>

#include <tavix/core/conversation.h>
#include <tavix/core/detailed_error.h>
#include <tavix/core/tools.h>

namespace tavix::core {

// computer.screen.capture, computer.mouse, computer.keyboard, computer.window.list and .focus.
Result<void, ToolRegistryError> register_computer_tools(ToolRegistry& registry);

// The result of an action that has nothing else to report.
ToolResult computer_tool_ok();

enum class ComputerCapability { Screen, Mouse, Keyboard, Window };
constexpr auto enum_names(ComputerCapability) {
  using enum ComputerCapability;
  return names<ComputerCapability>(
      {{Screen, "Screen"}, {Mouse, "Mouse"}, {Keyboard, "Keyboard"}, {Window, "Window"}});
}

enum class AutomationErrorKind { NotPermitted, InvalidRequest, Backend };

// The failure of a desktop automation backend.
class AutomationError : public DetailedError<AutomationErrorKind> {
 public:
  static AutomationError not_permitted(ComputerCapability capability);
  static AutomationError invalid_request(std::string detail);
  static AutomationError backend(std::string detail);

  using DetailedError::DetailedError;
};

enum class ComputerToolErrorKind { InvalidArguments, Automation };

// The failure of the computer tool dispatcher.
class ComputerToolError : public DetailedError<ComputerToolErrorKind> {
 public:
  static ComputerToolError invalid_arguments(std::string detail);
  static ComputerToolError automation(std::string detail);

  using DetailedError::DetailedError;
};

}  // namespace tavix::core
