/*
 * Carries one agent process from its launch to its final event. After start() has sent the first
 * message, run() reads the output line by line, hands each line as JSON to the protocol and passes
 * the events on, while send_input() reaches the same protocol from other threads under
 * protocol_mutex_. Claude Code's sign-in has no protocol, so there run() only waits for the exit
 * code. closed_ is the request to stop from outside; ended_ follows it and also fires when run()
 * is done.
 */
#include "official_agents/agent_session.h"

#include <array>
#include <utility>

#include <tavix/base/text.h>

#include "official_agents/acp.h"
#include "official_agents/claude.h"

namespace tavix::official_agents {
namespace {

constexpr std::size_t max_line_size = 64 * 1024 * 1024;
constexpr auto sign_in_limit = 300s;
// How long the output may pause before we also look out for the end of the process.
constexpr auto output_pause = 200ms;

constexpr std::string_view unreadable = "Could not read from the agent.";

}  // namespace

Result<std::shared_ptr<AgentSession>> AgentSession::start(const Launch& launch, std::stop_token quitting,
                                                          std::stop_token page_gone) {
  auto child = TRY(spawn_agent_process(launch));
  auto session =
      std::make_shared<AgentSession>(launch, std::move(child), std::move(quitting), std::move(page_gone));
  if (session->protocol_) {
    // Nobody else has the session yet; the lock only says so to the analysis.
    const MutexLock lock(session->protocol_mutex_);
    TRY(session->protocol_->initialize());
  }
  return session;
}

AgentSession::AgentSession(const Launch& launch, os::Child child, std::stop_token quitting,
                           std::stop_token page_gone)
    : agent_(launch.agent),
      closed_(std::move(quitting), std::move(page_gone)),
      input_(std::move(child.input())),
      child_(std::move(child)) {
  // One message is one line. The wait hangs on ended_, so a write that is stuck on a full pipe
  // gives up when the session is over, whichever side ended it. The callback captures this, so the
  // session must stay at its address.
  const auto write = [this](const json::Value& message) {
    return input_.write_all(message.dump() + '\n', Wait::until_stopped(ended_.token())).has_value();
  };
  if (launch.agent == Agent::Antigravity) {
    protocol_ = std::make_unique<AcpClient>(write, launch.working_folder, launch.purpose);
  } else if (!launch.is_claude_sign_in()) {
    protocol_ = std::make_unique<ClaudeClient>(write);
  }
}

AgentEvent AgentSession::run(const SendEvent& send) {
  const auto outcome = protocol_ ? pump_agent_output(send) : check_claude_sign_in();
  // Stop blocked writers before the process goes; a stuck one would otherwise keep holding
  // protocol_mutex_.
  ended_.request_stop();
  child_.reset();
  return outcome ? *outcome : AgentEvent::closed(outcome.error().message());
}

Result<> AgentSession::send_input(const Input& input) {
  // The pointer is set in the constructor and never replaced, so this test needs no lock; only the
  // object behind it does.
  if (!protocol_) return fail("Unsupported input for this agent.");
  const MutexLock lock(protocol_mutex_);
  switch (input.kind) {
    case Input::Kind::Prompt: return protocol_->prompt(input.text);
    case Input::Kind::Cancel: return protocol_->cancel();
    case Input::Kind::Decide: return protocol_->answer_permission(input.id, input.option);
  }
  std::unreachable();
}

Result<AgentEvent> AgentSession::check_claude_sign_in() {
  // Waits at most 300 seconds, and less if the session is closed. Only a real timeout gets the
  // timeout message.
  const auto exit_code = child_->wait(Wait::at_most(sign_in_limit, closed_.token()));
  if (!exit_code) {
    return fail(exit_code.error().kind() == std::errc::timed_out ? "Claude Code sign-in timed out. Try again."
                                                                 : "Could not check Claude Code sign-in.");
  }
  if (*exit_code != 0) return fail("Claude Code sign-in didn't complete. Try again.");
  return AgentEvent{AgentEvent::Kind::Connected};
}

Result<AgentEvent> AgentSession::pump_agent_output(const SendEvent& send) {
  os::LineReader lines(child_->output(), max_line_size);
  while (!is_closed()) {
    const auto line = TRY(next_line(lines).or_fail(unreadable));
    if (!line) break;
    if (!text::is_valid_utf8(*line)) return fail(unreadable);
    const auto message = TRY(json::parse(*line).or_fail("The agent returned an invalid response."));
    // The lock is released again before the events are sent, so a slow page does not block input
    // from other threads.
    const auto events = TRY(handle_message(message));
    for (const auto& event : events) {
      // These two end the session: the event is returned as run()'s final one instead of being
      // sent, and the rest of the batch is dropped.
      if (event.kind == AgentEvent::Kind::Auth || event.kind == AgentEvent::Kind::Connected) return event;
      if (!send(event)) return fail("Window closed.");
    }
  }
  return fail("The agent session ended.");
}

// The output ends with the process, even when something that it started still holds the pipe.
os::SystemResult<std::optional<std::string>> AgentSession::next_line(os::LineReader& lines) {
  while (true) {
    auto line = lines.next(Wait::at_most(output_pause, closed_.token()));
    if (line || line.error().kind() != std::errc::timed_out) return line;

    // After 200 ms of silence, wait for output or for the exit. If output is ready, the loop reads
    // on even when the process has exited, so its last lines are not lost. If only the exit is
    // ready, nothing more is expected, although a surviving child may keep the pipe open.
    std::array watches{child_->exit_watch(), os::Watch{child_->output().get()}};
    TRY(os::wait_for_any(watches, Wait::until_stopped(closed_.token())));
    if (const auto& [exit, output] = watches; !output.ready) return std::nullopt;
  }
}

Result<Events> AgentSession::handle_message(const json::Value& message) {
  const MutexLock lock(protocol_mutex_);
  return protocol_->handle_message(message);
}

}  // namespace tavix::official_agents
