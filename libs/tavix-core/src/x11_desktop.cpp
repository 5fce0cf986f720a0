#include <algorithm>
#include <cstdlib>

#include <tavix/base/big_endian.h>
#include <tavix/base/literal.h>
#include <tavix/base/text.h>
#include <tavix/core/shell.h>
#include <tavix/core/x11_desktop.h>

namespace tavix::core {
namespace {

constexpr std::string_view window_loop =
    R"(for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do )"
    R"(name=$(xdotool getwindowname $id 2>/dev/null || true); echo "$id|$name"; done)";

AutomationError as_backend_error(const SandboxError& error) {
  return AutomationError::backend(error.message());
}

// In each command "--" keeps a value that begins with a hyphen from being read as an option.

// Without --sync, which stalls for 15 s when the pointer is there already. X keeps the order anyway.
std::string command_for(const MouseMove& move) {
  return fmt::format("xdotool mousemove -- {} {}", move.x, move.y);
}

std::string command_for(const MouseClick& click) {
  return fmt::format("{} click {}", command_for(MouseMove{click.x, click.y}),
                     std::to_underlying(click.button) + 1);
}

std::string command_for(const MouseScroll& scroll) {
  constexpr int wheel_up = 4;
  constexpr int wheel_down = 5;
  const auto steps = std::clamp<std::int64_t>(std::abs(std::int64_t{scroll.delta}), 1, 10);
  return fmt::format("{} click --repeat {} --delay 20 {}", command_for(MouseMove{scroll.x, scroll.y}), steps,
                     scroll.delta < 0 ? wheel_up : wheel_down);
}

std::string command_for(const TypeText& typed) {
  return "xdotool type --clearmodifiers --delay 12 -- " + shell_quote(typed.text);
}

std::string command_for(const PressKey& press) {
  return "xdotool key --clearmodifiers -- " + shell_quote(press.key);
}

std::string command_for(const PressHotkey& hotkey) {
  std::vector<std::string_view> keys;
  keys.reserve(hotkey.keys.size());
  for (const auto& key : hotkey.keys) keys.push_back(text::trim(key));
  return command_for(PressKey{text::join(keys, "+")});
}

template <typename... Cases>
std::string command_for(const std::variant<Cases...>& action) {
  return std::visit([](const auto& each) { return command_for(each); }, action);
}

Result<Screenshot, AutomationError> check_png(std::string bytes) {
  if (bytes.size() < 24 || !bytes.starts_with("\x89PNG\r\n\x1a\n")) {
    return fail(AutomationError::backend("screenshot is not a readable PNG"));
  }
  const auto width = read_big_endian<std::uint32_t>(std::string_view(bytes).substr(16));
  const auto height = read_big_endian<std::uint32_t>(std::string_view(bytes).substr(20));
  return Screenshot{.format = "png", .bytes = std::move(bytes), .width = width, .height = height};
}

std::vector<WindowInfo> parse_window_list(std::string_view output) {
  std::vector<WindowInfo> windows;
  for (const auto line : text::lines(output)) {
    if (const auto halves = text::split_once(line, "|")) {
      windows.push_back({.id = std::string(text::trim(halves->before)), .title = std::string(halves->after)});
    }
  }
  return windows;
}

}  // namespace

X11Desktop::X11Desktop(std::string_view capture_folder)
    : capture_file_(fmt::format("{}/.tavix-screenshot.png", capture_folder)) {}

Result<std::string, AutomationError> X11Desktop::desktop_command(std::string_view command) {
  auto run = TRY(run_on_desktop(fmt::format("export DISPLAY=:1; {}", command)).map_error(as_backend_error));
  if (run.success) return std::move(run.standard_output);
  const auto code = run.exit_code ? fmt::format("Some({})", *run.exit_code) : "None";
  return fail(AutomationError::backend(fmt::format("exit {}: {}", code, text::trim(run.standard_error))));
}

Result<Screenshot, AutomationError> X11Desktop::screenshot() {
  TRY(desktop_command("scrot --overwrite --pointer " + capture_file_));
  return check_png(TRY(fetch_capture(capture_file_).map_error(as_backend_error)));
}

Result<void, AutomationError> X11Desktop::mouse(const MouseAction& action) {
  TRY(desktop_command(command_for(action)));
  return {};
}

Result<void, AutomationError> X11Desktop::keyboard(const KeyboardAction& action) {
  TRY(desktop_command(command_for(action)));
  return {};
}

Result<std::vector<WindowInfo>, AutomationError> X11Desktop::list_windows() {
  const auto output = TRY(desktop_command(window_loop));
  return parse_window_list(output);
}

Result<void, AutomationError> X11Desktop::focus_window(std::string_view id) {
  if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos) {
    return fail(AutomationError::invalid_request("window id must be numeric, got " + as_literal(id)));
  }
  TRY(desktop_command(fmt::format("xdotool windowactivate {}", id)));
  return {};
}

}  // namespace tavix::core
