/*
 * Runs a model's computer calls against a desktop backend. execute_computer_call() turns away a
 * null desktop, grants the four capabilities and passes the call to dispatch_computer_tool(),
 * which picks a branch by the call's name and reads the arguments there. The controller then
 * checks the permission, and for typed text and window ids the value too, before it touches the
 * backend. An AutomationError is wrapped as a ComputerToolError on its way back.
 */
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/core/computer_control.h>

namespace tavix::core {
namespace {

// Counted in bytes, so text outside ASCII reaches it with fewer characters. Exactly 16384 bytes
// still pass, 16385 do not.
constexpr std::size_t max_typed_bytes = std::size_t{16} * 1024;

ComputerToolError as_tool_error(const AutomationError& error) {
  return ComputerToolError::automation(error.message());
}

// An action is an object whose one member is named after the case: {"Move": {"x": 1, "y": 2}}.
template <typename... Cases>
Result<> read_case(json::Reader& reader, std::variant<Cases...>& action) {
  static constexpr std::array case_names{Cases::json_name...};
  return reader.each_member([&](std::string_view name) -> Result<> {
    // Starts as the failure for an unknown name and is replaced when a case matches. For "Move",
    // the other cases compare unequal and leave it alone, while the matching one emplaces its
    // alternative in the variant and reads the member into it.
    Result<> outcome = json::fail_unknown(reader, "variant", name, case_names);
    const auto read_if_named = [&]<typename Case>() {
      if (name == Case::json_name) outcome = json::Codec<Case>::read(reader, action.template emplace<Case>());
    };
    (read_if_named.template operator()<Cases>(), ...);
    return outcome;
  });
}

template <typename Action>
Result<Action, ComputerToolError> read_action(const json::Value& arguments) {
  // Checked before anything is read: {} would otherwise leave the variant at its first
  // alternative, and of two members the later would overwrite the earlier.
  if (arguments.members().size() != 1) {
    return fail(ComputerToolError::invalid_arguments(
        fmt::format("invalid value: {}, expected a map with a single key", json::describe(arguments))));
  }
  Action action;
  const auto read =
      json::with_value_reader(arguments, [&](json::Reader& reader) { return read_case(reader, action); });
  if (!read) return fail(ComputerToolError::invalid_arguments(read.error().message()));
  return action;
}

json::Value describe_capture(const Screenshot& capture) {
  json::Value output = json::Object{{"width", capture.width},
                                    {"height", capture.height},
                                    {"format", capture.format},
                                    {"bytes", capture.bytes.size()}};
  // The image itself is added for PNG alone, as the mime type is fixed here; any other format
  // yields just the four fields above, where "bytes" is a size. Base64 makes 4 characters of 3
  // bytes, so a 3 MB capture adds about 4 MB.
  if (capture.format == "png") {
    output.set("__image__", json::Object{{"mime", "image/png"}, {"base64", encode_base64(capture.bytes)}});
  }
  return output;
}

}  // namespace

ComputerController::ComputerController(ComputerBackend& backend, std::set<ComputerCapability> permissions)
    : backend_(backend), permissions_(std::move(permissions)) {}

Result<void, AutomationError> ComputerController::require(ComputerCapability capability) const {
  if (!permissions_.contains(capability)) return fail(AutomationError::not_permitted(capability));
  return {};
}

Result<Screenshot, AutomationError> ComputerController::screenshot() const {
  TRY(require(ComputerCapability::Screen));
  return backend_.screenshot();
}

Result<void, AutomationError> ComputerController::mouse(const MouseAction& action) const {
  TRY(require(ComputerCapability::Mouse));
  return backend_.mouse(action);
}

Result<void, AutomationError> ComputerController::keyboard(const KeyboardAction& action) const {
  TRY(require(ComputerCapability::Keyboard));
  // The permission comes first, so overlong text without Keyboard is reported as not permitted.
  // For an action other than TypeText, get_if gives null and the limit does not apply.
  if (const auto* typed = std::get_if<TypeText>(&action); typed && typed->text.size() > max_typed_bytes) {
    return fail(AutomationError::invalid_request("typed text exceeds 16 KiB"));
  }
  return backend_.keyboard(action);
}

Result<std::vector<WindowInfo>, AutomationError> ComputerController::list_windows() const {
  TRY(require(ComputerCapability::Window));
  return backend_.list_windows();
}

Result<void, AutomationError> ComputerController::focus_window(std::string_view id) const {
  TRY(require(ComputerCapability::Window));
  if (text::is_blank(id)) return fail(AutomationError::invalid_request("window id cannot be empty"));
  return backend_.focus_window(id);
}

Result<ToolResult, ComputerToolError> dispatch_computer_tool(const ComputerController& controller,
                                                             const ToolCall& call) {
  if (call.name == "computer.screen.capture") {
    const auto capture = TRY(controller.screenshot().map_error(as_tool_error));
    return ToolResult{.success = true, .output = describe_capture(capture)};
  }
  if (call.name == "computer.window.list") {
    const auto windows = TRY(controller.list_windows().map_error(as_tool_error));
    return ToolResult{.success = true, .output = json::Object{{"windows", json::to_value(windows)}}};
  }
  if (call.name == "computer.mouse") {
    const auto action = TRY(read_action<MouseAction>(call.arguments));
    TRY(controller.mouse(action).map_error(as_tool_error));
  } else if (call.name == "computer.keyboard") {
    const auto action = TRY(read_action<KeyboardAction>(call.arguments));
    TRY(controller.keyboard(action).map_error(as_tool_error));
  } else if (call.name == "computer.window.focus") {
    // An id that is absent or no string is InvalidArguments; a blank one passes here and comes
    // back from the controller as an Automation error.
    const auto id = call.arguments["id"].as_string();
    if (!id) return fail(ComputerToolError::invalid_arguments("missing string argument: id"));
    TRY(controller.focus_window(*id).map_error(as_tool_error));
  } else {
    return fail(ComputerToolError::invalid_arguments("unsupported computer tool: " + call.name));
  }
  // Reached by the three branches that have no output of their own; capture and list have returned
  // by now.
  return computer_tool_ok();
}

Result<ToolResult> execute_computer_call(const ToolCall& call, ComputerBackend* desktop) {
  if (!desktop) return fail("native computer automation is not implemented for this platform yet");
  using enum ComputerCapability;
  const ComputerController controller(*desktop, {Screen, Mouse, Keyboard, Window});
  return TRY(dispatch_computer_tool(controller, call));
}

}  // namespace tavix::core
