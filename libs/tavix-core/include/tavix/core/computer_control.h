// Carries out the calls of the computer tools on a desktop. Keeps no state and blocks its caller.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tavix/core/computer_tools.h>
#include <tavix/json/record.h>

namespace tavix::core {

enum class MouseButton { Left, Middle, Right };
constexpr auto enum_names(MouseButton) {
  using enum MouseButton;
  return names<MouseButton>({{Left, "Left"}, {Middle, "Middle"}, {Right, "Right"}});
}

struct MouseMove {
  std::int32_t x = 0;
  std::int32_t y = 0;

  static constexpr std::string_view json_name = "Move";
  static constexpr auto fields = json::fields("x", &MouseMove::x, "y", &MouseMove::y);
};

struct MouseClick {
  std::int32_t x = 0;
  std::int32_t y = 0;
  MouseButton button = MouseButton::Left;

  static constexpr std::string_view json_name = "Click";
  static constexpr auto fields =
      json::fields("x", &MouseClick::x, "y", &MouseClick::y, "button", &MouseClick::button);
};

struct MouseScroll {
  std::int32_t x = 0;
  std::int32_t y = 0;
  // In steps; negative is up.
  std::int32_t delta = 0;

  static constexpr std::string_view json_name = "Scroll";
  static constexpr auto fields =
      json::fields("x", &MouseScroll::x, "y", &MouseScroll::y, "delta", &MouseScroll::delta);
};

struct TypeText {
  std::string text;

  static constexpr std::string_view json_name = "Type";
  static constexpr auto fields = json::fields("text", &TypeText::text);
};

struct PressKey {
  std::string key;

  static constexpr std::string_view json_name = "Key";
  static constexpr auto fields = json::fields("key", &PressKey::key);
};

struct PressHotkey {
  std::vector<std::string> keys;

  static constexpr std::string_view json_name = "Hotkey";
  static constexpr auto fields = json::fields("keys", &PressHotkey::keys);
};

using MouseAction = std::variant<MouseMove, MouseClick, MouseScroll>;
using KeyboardAction = std::variant<TypeText, PressKey, PressHotkey>;

struct Screenshot {
  std::string format;
  std::string bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct WindowInfo {
  std::string id;
  std::string title;
  std::string app;
  bool focused = false;

  static constexpr auto fields = json::fields("id", &WindowInfo::id,        //
                                              "title", &WindowInfo::title,  //
                                              "app", &WindowInfo::app,      //
                                              "focused", &WindowInfo::focused);
};

class ComputerBackend {
 public:
  virtual ~ComputerBackend() = default;

  virtual Result<Screenshot, AutomationError> screenshot() = 0;
  virtual Result<void, AutomationError> mouse(const MouseAction& action) = 0;
  virtual Result<void, AutomationError> keyboard(const KeyboardAction& action) = 0;
  virtual Result<std::vector<WindowInfo>, AutomationError> list_windows() = 0;
  virtual Result<void, AutomationError> focus_window(std::string_view id) = 0;
};

// A backend behind its permissions and the limits on arguments.
class ComputerController {
 public:
  ComputerController(ComputerBackend& backend, std::set<ComputerCapability> permissions);

  Result<Screenshot, AutomationError> screenshot() const;
  Result<void, AutomationError> mouse(const MouseAction& action) const;
  Result<void, AutomationError> keyboard(const KeyboardAction& action) const;
  Result<std::vector<WindowInfo>, AutomationError> list_windows() const;
  Result<void, AutomationError> focus_window(std::string_view id) const;

 private:
  Result<void, AutomationError> require(ComputerCapability capability) const;

  ComputerBackend& backend_;
  std::set<ComputerCapability> permissions_;
};

Result<ToolResult, ComputerToolError> dispatch_computer_tool(const ComputerController& controller,
                                                             const ToolCall& call);

// Runs one call with every permission. `desktop` is a cloud session or a VM, and null for the host, which
// refuses.
Result<ToolResult> execute_computer_call(const ToolCall& call, ComputerBackend* desktop);

}  // namespace tavix::core
