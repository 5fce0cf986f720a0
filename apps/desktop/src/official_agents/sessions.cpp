/*
 * Opens agent sessions, passes them input and remembers sign-ins as marker files. start() settles
 * on a folder, enters the session in the map and hands its run to a worker, while send_input() and
 * close() find it there by id. When the run ends, the worker removes the entry, updates the marker
 * and sends the final event, unless the session was closed.
 */
#include "official_agents/sessions.h"

#include <algorithm>

#include <tavix/base/log.h>
#include <tavix/base/uuid.h>

namespace tavix::official_agents {
namespace {

constexpr Log logger{"tavix_desktop::official_agents"};

}  // namespace

// Any error, such as a folder that does not exist yet, counts as not signed in.
bool Sessions::agent_connected(Agent agent) const {
  std::error_code ignored;
  return is_regular_file(sign_in_marker_path(agent), ignored);
}

Result<std::optional<std::string>> Sessions::start(Agent agent, Purpose purpose, const os::Path& program,
                                                   SendEvent send, std::stop_token page_gone) {
  const LinkedStop abandoned(workers_.stopping(), page_gone);
  // Picking a folder waits for the user, so it comes before the lock. Two starts for one agent can
  // therefore both get this far, and the check under the lock refuses the later one.
  const auto folder = TRY(choose_working_folder(agent, purpose, abandoned.token()));
  if (!folder || abandoned.token().stop_requested()) return std::nullopt;

  const MutexLock lock(mutex_);
  // A closed session can stay in the map until its worker erases it, and must not block a new one
  // meanwhile.
  const auto is_open = [&](const auto& entry) {
    return entry.second->agent() == agent && !entry.second->is_closed();
  };
  if (std::ranges::any_of(sessions_, is_open)) return fail("An agent session is already open.");
  auto session =
      TRY(AgentSession::start({agent, purpose, program, *folder}, workers_.stopping(), std::move(page_gone)));
  auto id = new_id();
  sessions_.emplace(id, session);
  // The task shares ownership, so the session outlives its removal from the map. It also holds
  // `this`, so the Sessions object must outlive the task.
  workers_.post([this, id, session = std::move(session), send = std::move(send)] {
    run_agent_session(id, *session, send);
  });
  return id;
}

Result<> Sessions::send_input(const std::string& id, const Input& input) {
  MutexLock lock(mutex_);
  const auto found = sessions_.find(id);
  if (found == sessions_.end()) return fail("Session ended.");
  // A copy of the pointer keeps the session alive once the lock is gone, even if it is closed or
  // ends meanwhile.
  const auto session = found->second;
  lock.unlock();
  return session->send_input(input);
}

void Sessions::close(const std::string& id) {
  const MutexLock lock(mutex_);
  // An unknown id, or one whose session has ended, does nothing.
  if (const auto entry = sessions_.extract(id)) entry.mapped()->close();
}

Result<std::optional<os::Path>> Sessions::choose_working_folder(Agent agent, Purpose purpose,
                                                                std::stop_token stop) {
  if (purpose == Purpose::SignIn) {
    TRY(os::create_private_folders(sign_in_folder_).or_fail("Could not prepare sign-in."));
    return sign_in_folder_;
  }
  if (!agent_connected(agent)) return fail("Sign in to the agent first.");
  std::optional<os::Path> folder = picker_.pick_folder("Choose the agent workspace", std::move(stop));
  if (std::error_code ignored; folder && !(folder->is_absolute() && is_directory(*folder, ignored)))
    return fail("Choose a local folder.");
  return folder;
}

void Sessions::run_agent_session(const std::string& id, AgentSession& session, const SendEvent& send) {
  auto final_event = session.run(send);
  {
    // The marker changes with the removal, so whoever finds the session gone finds the marker true.
    const MutexLock lock(mutex_);
    sessions_.erase(id);
    // Reached by a session closed during its run: it records no sign-in, even if its last event
    // was Connected.
    if (session.is_closed()) return;
    if (const auto recorded = record_sign_in(session.agent(), final_event); !recorded)
      final_event = AgentEvent::closed(recorded.error().message());
  }
  // Sent after the lock is released, so a receiver may call back into this object.
  send(final_event);
}

Result<> Sessions::record_sign_in(Agent agent, const AgentEvent& final_event) const {
  if (final_event.kind == AgentEvent::Kind::Connected)
    return os::overwrite_file(sign_in_marker_path(agent), "").or_fail("Could not save the sign-in state.");
  // The session still ends asking for a sign-in; a marker left behind shows the agent as signed in until
  // then.
  if (final_event.kind == AgentEvent::Kind::Auth)
    logger.warn_on_failure("could not remove the sign-in marker",
                           os::remove_file(sign_in_marker_path(agent)));
  return {};
}

}  // namespace tavix::official_agents
