/*
 * Starts an agent's program as a child process. command_of turns a Launch into a command line, a
 * pair of streams and a filtered copy of our environment, and spawn_agent_process runs it and
 * words a failure for the user. Antigravity gets the same command line for work and for sign-in,
 * while Claude Code has one for each. Nothing is kept between calls.
 */
#include "official_agents/launch.h"

#include <algorithm>

#include <tavix/base/text.h>

namespace tavix::official_agents {
namespace {

// Keys and tokens live in the environment too, so only these pass.
constexpr std::string_view allowed_variables[] = {
    // The user, and their folders.
    "HOME", "USER", "LOGNAME", "SHELL", "PATH", "LANG", "TMP", "TEMP", "TMPDIR", "XDG_DATA_HOME",
    "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
    // The network.
    "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY", "SSL_CERT_DIR", "SSL_CERT_FILE", "SSH_AUTH_SOCK",
    // Finding a browser for the sign-in, and showing it.
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_TYPE", "XDG_DATA_DIRS",
    // Their counterparts on Windows.
    "WINDIR", "COMSPEC", "APPDATA", "PATHEXT", "HOMEPATH", "HOMEDRIVE", "SYSTEMROOT", "PROGRAMDATA",
    "USERPROFILE", "LOCALAPPDATA", "PROGRAMFILES", "PROGRAMFILES(X86)"};

// Names must match whole, but in any ASCII case, so Windows' "Path" passes as "PATH" and
// "http_proxy" as "HTTP_PROXY". The prefix lets in the locale family, such as LC_ALL.
bool is_allowed_env_var(std::string_view name) {
  return text::to_ascii_lower(name).starts_with("lc_") ||
         std::ranges::any_of(allowed_variables, [&](std::string_view allowed) {
           return text::equals_ignoring_ascii_case(name, allowed);
         });
}

os::Command command_of(const Launch& launch) {
  auto environment = os::current_environment();
  // Filter first, then add: CLAUDE_CODE_ENTRYPOINT is not on the list, so setting it before this
  // line would lose it.
  std::erase_if(environment, [](const auto& variable) { return !is_allowed_env_var(variable.first); });

  std::vector<std::string> arguments;
  if (launch.agent == Agent::Antigravity) {
    arguments = {"acp"};
  } else if (launch.is_claude_sign_in()) {
    arguments = {"auth", "login"};
  } else {
    arguments = {"--print",
                 "--verbose",
                 "--input-format",
                 "stream-json",
                 "--output-format",
                 "stream-json",
                 "--permission-mode",
                 "default",
                 "--permission-prompt-tool",
                 "stdio"};
    environment["CLAUDE_CODE_ENTRYPOINT"] = "sdk";
  }

  // Claude Code's sign-in has no conversation to carry, so its input and output go nowhere.
  // Antigravity signs in through protocol messages and needs the pipes even then.
  const auto conversation = launch.is_claude_sign_in() ? os::Stream::Null : os::Stream::Pipe;
  return {.program = launch.program,
          .arguments = std::move(arguments),
          .working_folder = launch.working_folder,
          .environment = std::move(environment),
          .input = conversation,
          .output = conversation,
          .errors = os::Stream::Null};
}

}  // namespace

Result<os::Child> spawn_agent_process(const Launch& launch) {
  auto child = TRY(os::Child::start(command_of(launch))
                       .or_fail(launch.is_claude_sign_in() ? "Could not open Claude Code sign-in."
                                                           : "Could not start the agent."));
  // What a sign-in starts is the user's browser.
  if (launch.purpose == Purpose::SignIn) child.spare_descendants();
  return child;
}

}  // namespace tavix::official_agents
