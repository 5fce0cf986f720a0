/*
 * Takes one claimed task to its outcome. The task's thread is found or created first, because the
 * wait for a decision, the chat turn and the user's later look at a failure all refer to it. Then
 * come the decision, the update gate and the turn itself, whose end is turned into a state and a
 * text. A stop at any of these waits gives no outcome at all, which keeps it apart from a failure.
 */
#include "announcements/coordination/plan_mission.h"

#include <tavix/base/log.h>
#include <tavix/base/text.h>

#include "announcements/mission/decisions.h"
#include "chat_store/messages.h"
#include "chat_store/threads.h"
#include "updates/gate_wait.h"

namespace tavix::announcements {
namespace {

constexpr Log logger{"tavix_desktop::announcements::coordination"};

// Used for a rejection before the turn and for one during it, so both read the same to the user.
constexpr std::string_view rejected = "Business proposal rejected.";

TaskOutcome failed(std::string_view error) {
  return {TaskState::Failed, std::string(error)};
}

Result<std::string> mission_thread(const ExecutionContext& context, const MissionJob& job) {
  auto& database = context.announcements.database();
  // The inner optional is the column: a null thread_id means that the task has no thread yet,
  // while a failed read ends the mission here.
  const auto earlier =
      TRY(stored(database.query_one<std::optional<std::string>>(
                     "SELECT thread_id FROM announcement_tasks WHERE announcement_id = ? AND id = ?",
                     job.plan_id, job.task.id))
              .or_fail("Could not read the mission."));
  if (earlier) return *earlier;

  const auto thread = TRY(context.chat.threads()
                              .create_thread(job.task.owner_id, job.task.title)
                              .or_fail("Could not create a mission for the assigned agent."));
  // The conditions let a thread be linked only while the task is running and has none. If either
  // has changed, no row matches and the mission fails before any turn begins; a failed statement
  // counts as zero rows too.
  const auto linked = stored(
      database.execute("UPDATE announcement_tasks SET thread_id = ? "
                       "WHERE announcement_id = ? AND id = ? AND state = 'running' AND thread_id IS NULL",
                       thread.id, job.plan_id, job.task.id));
  if (linked.value_or(0) != 1) return fail("Could not link the mission to the approved task.");
  return thread.id;
}

// A turn that never started has left nothing in the thread to which the task's error sends the user.
void record_refusal(ChatStore& chat, const std::string& thread_id, const Error& cause) {
  logger.warn_on_failure(
      "could not store why a mission did not start",
      chat.messages().append_message(thread_id, MessageRole::Assistant, cause.message(), /*failed=*/true));
  logger.warn_on_failure("could not store a mission's outcome",
                         chat.threads().set_thread_outcome(thread_id, ThreadOutcome::Failed));
}

bool was_rejected(Announcements& announcements, const std::string& thread_id) {
  // IS gives false for a null decision, where = would give null and no bool to read. A failed read
  // also counts as not rejected, so the task gets the general error.
  return stored(announcements.database().query_one<bool>(
                    "SELECT decision IS 0 FROM announcement_tasks WHERE thread_id = ?", thread_id))
      .value_or(false);
}

TaskOutcome settle_turn(const ExecutionContext& context, const std::string& thread_id,
                        Result<MissionTurns::End> end) {
  // An error means that the turn never started, so the thread gets the cause while the task gets
  // only the general text that points there. A turn that started and did not complete skips this.
  if (!end) {
    record_refusal(context.chat, thread_id, end.error());
    return failed(mission_incomplete);
  }
  if (!end->completed)
    return failed(was_rejected(context.announcements, thread_id) ? rejected : mission_incomplete);
  if (text::is_blank(end->answer)) return failed("The mission returned no written result.");
  return {TaskState::Ready, std::move(end->answer)};
}

}  // namespace

std::optional<TaskOutcome> run_plan_task(const ExecutionContext& context, const MissionJob& job,
                                         std::stop_token stop) {
  const auto thread_id = mission_thread(context, job);
  if (!thread_id) return failed(thread_id.error().message());

  const auto decision = mission::wait_for_decision(context.announcements, *thread_id, stop);
  if (!decision) return TaskOutcome{TaskState::Unconfirmed, "Could not read the saved decision."};
  if (*decision == mission::Decision::Rejected) return failed(rejected);
  if (*decision == mission::Decision::Stopped) return std::nullopt;

  // An update restarts the program, whose repair then puts the task back in the queue.
  if (!updates::wait_until_up_to_date(context.update_gate, context.announcements.clock(), stop))
    return std::nullopt;

  // The user's approval started the tasks of the first day, and no later one.
  auto end = context.turns.run_mission_turn(*thread_id, job.brief, job.scheduled || job.task.day > 1);
  // Must come before settle_turn(), which would otherwise write a failure into the thread for a
  // turn that the stop had cut short.
  if (stop.stop_requested()) return std::nullopt;
  return settle_turn(context, *thread_id, std::move(end));
}

}  // namespace tavix::announcements
