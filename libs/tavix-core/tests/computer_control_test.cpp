#include <tavix/base/encoding.h>
#include <tavix/core/x11_desktop.h>
#include <tavix/testing/testing.h>

namespace tavix::core {
namespace {

using namespace std::string_literals;
using test::error_of;
using test::must;
using test::parse_json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class ScriptedDesktop final : public X11Desktop {
 public:
  ScriptedDesktop() : X11Desktop("/work") {}

  Result<ToolResult> call(const std::string& tool, std::string_view arguments = "null") {
    return execute_computer_call({.name = "computer." + tool, .arguments = parse_json(arguments)}, this);
  }

  std::vector<std::string> commands;
  SandboxResult outcome{.exit_code = 0, .success = true};
  std::string capture;

 private:
  Result<SandboxResult, SandboxError> run_on_desktop(const std::string& command_line) override {
    commands.push_back(command_line);
    return outcome;
  }
  Result<std::string, SandboxError> fetch_capture(const std::string&) override { return capture; }
};

struct Case {
  std::string tool;
  std::string arguments;
  std::string expected;
};

TEST(ComputerControl, TurnsActionsIntoCommandLines) {
  const Case cases[] = {
      {"mouse", R"({"Move": {"x": 1, "y": 2, "button": "Left"}})", "mousemove -- 1 2"},
      {"mouse", R"({"Click": {"x": -5, "y": 0, "button": {"Middle": null}}})", "mousemove -- -5 0 click 2"},
      {"mouse", R"({"Scroll": {"x": 1, "y": 2, "delta": 0}})",
       "mousemove -- 1 2 click --repeat 1 --delay 20 5"},
      {"mouse", R"({"Scroll": {"x": 1, "y": 2, "delta": -2147483648}})",
       "mousemove -- 1 2 click --repeat 10 --delay 20 4"},
      {"keyboard", R"({"Type": {"text": "--it's $HOME"}})",
       R"(type --clearmodifiers --delay 12 -- '--it'\''s $HOME')"},
      {"keyboard", R"({"Type": {"text": ""}})", "type --clearmodifiers --delay 12 -- ''"},
      {"keyboard", R"({"Key": {"key": "Return"}})", "key --clearmodifiers -- Return"},
      {"keyboard", R"({"Hotkey": {"keys": [" ctrl ", "c"]}})", "key --clearmodifiers -- 'ctrl+c'"},
      {"window.focus", R"({"id": "123"})", "windowactivate 123"},
  };
  for (const auto& [tool, arguments, expected] : cases) {
    ScriptedDesktop desktop;
    EXPECT_EQ(must(desktop.call(tool, arguments)), computer_tool_ok());
    EXPECT_THAT(desktop.commands, ElementsAre("export DISPLAY=:1; xdotool " + expected));
  }
}

TEST(ComputerControl, RefusesBadCallsBeforeRunningAnything) {
  const Case cases[] = {
      {"run", "{}", "invalid tool arguments: unsupported computer tool: computer.run"},
      {"mouse", R"("Move")", "expected a map with a single key"},
      {"mouse", R"({"Move": {"x": 1, "y": 2}, "Click": {}})", "expected a map with a single key"},
      {"mouse", R"({"move": {"x": 1, "y": 2}})", "unknown variant `move`"},
      {"mouse", R"({"Move": {"x": 1}})", "missing field `y`"},
      {"mouse", R"({"Move": {"x": 2147483648, "y": 0}})", "invalid tool arguments: invalid value"},
      {"keyboard", R"({"Type": {"text": ")" + std::string(16385, 'a') + R"("}})",
       "automation error: invalid automation request: typed text exceeds 16 KiB"},
      {"window.focus", R"({"id": 12})", "missing string argument: id"},
      {"window.focus", R"({"id": "  "})", "window id cannot be empty"},
      {"window.focus", R"({"id": "1; reboot\u001b"})", R"(window id must be numeric, got "1; reboot\u{1b}")"},
  };
  ScriptedDesktop desktop;
  for (const auto& [tool, arguments, expected] : cases) {
    EXPECT_THAT(error_of(desktop.call(tool, arguments)), HasSubstr(expected));
  }
  const ComputerController watcher(desktop, {ComputerCapability::Screen});
  EXPECT_EQ(error_of(watcher.mouse(MouseMove{})), "capability is not permitted: Mouse");
  EXPECT_THAT(desktop.commands, IsEmpty());
  EXPECT_EQ(error_of(execute_computer_call({.name = "computer.mouse"}, nullptr)),
            "native computer automation is not implemented for this platform yet");
}

TEST(ComputerControl, ReportsACaptureWithItsImage) {
  ScriptedDesktop desktop;
  desktop.capture = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\7\x80\0\0\4\x38"s;
  auto expected = parse_json(R"({"width": 1920, "height": 1080, "format": "png", "bytes": 24})");
  expected.set("__image__", json::Object{{"mime", "image/png"}, {"base64", encode_base64(desktop.capture)}});
  EXPECT_EQ(must(desktop.call("screen.capture")).output, expected);

  desktop.capture.pop_back();
  EXPECT_EQ(error_of(desktop.call("screen.capture")),
            "automation error: backend error: screenshot is not a readable PNG");
}

TEST(ComputerControl, ListsWindowsAndReportsFailedCommands) {
  ScriptedDesktop desktop;
  desktop.outcome.standard_output = "34|\n\nabc\n56 | a|b \r\n";
  EXPECT_EQ(must(desktop.call("window.list")).output, parse_json(R"({"windows": [
    {"id": "34", "title": "", "app": "", "focused": false},
    {"id": "56", "title": " a|b ", "app": "", "focused": false}]})"));

  desktop.outcome = {.exit_code = 127, .standard_error = " not found\n"};
  EXPECT_EQ(error_of(desktop.list_windows()), "backend error: exit Some(127): not found");
  desktop.outcome = {};
  EXPECT_EQ(error_of(desktop.list_windows()), "backend error: exit None: ");
}

}  // namespace
}  // namespace tavix::core
