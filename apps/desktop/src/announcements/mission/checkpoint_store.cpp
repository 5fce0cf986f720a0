/*
 * Steers one mission turn through its task's row in announcement_tasks, which holds the state that
 * the methods share. save stores the conversation and leaves the row unclaimed; before_tool then
 * answers a call itself, lets it pass, or claims the row by setting dispatching to 1. A call that
 * needs consent goes to the Director first and, for a business choice, on to the user. A save has
 * to come before each claim, because a claim needs a stored checkpoint and a row whose earlier
 * claim was released.
 */
#include "announcements/mission/checkpoint_store.h"

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/core/concealing_model.h>

#include "announcements/mission/channel.h"
#include "announcements/mission/decisions.h"
#include "announcements/plan/answer_text.h"
#include "approval/gates.h"

namespace tavix::announcements::mission {
namespace {

using core::ExecutorError;

// Keeps the message and changes the error type, so that TRY can pass a store failure out of
// methods that return an ExecutorError.
template <typename T>
Result<T, ExecutorError> for_executor(Result<T> result) {
  return std::move(result).map_error(
      [](const Error& error) { return ExecutorError::runtime(error.message()); });
}

core::ToolResult director_says(std::string_view text, bool success) {
  return {success, json::Object{{"director", text}}};
}

core::ToolResult no_decision() {
  return director_says(
      "No valid Director decision. Choose an in-scope alternative or retry the consultation.", false);
}

bool is_presentable(const Business& choice) {
  constexpr std::size_t max_bytes = 2000;
  return is_filled(choice.question, max_bytes) && is_filled(choice.recommendation, max_bytes) &&
         is_filled(choice.impact, max_bytes);
}

// These are safe to repeat, so they need no claim.
bool is_company_channel_tool(std::string_view name) {
  return name == "company.read" || name == "company.send" || name == "company.channels";
}

}  // namespace

Result<std::optional<core::Checkpoint>, ExecutorError> MissionCheckpointStore::load() {
  // A row that is still claimed does not match, so a conversation whose last operation has an
  // unknown effect is not handed back.
  const auto text = TRY(for_executor(stored(announcements_.database().query_one<std::string>(
      "SELECT checkpoint FROM announcement_tasks "
      "WHERE thread_id = ? AND state = 'running' AND dispatching = 0",
      turn_.thread_id))));
  return for_executor(stored(json::read<std::optional<core::Checkpoint>>(text)));
}

// An approval covers the one operation that followed it, so the save after that operation uses it up.
Result<void, ExecutorError> MissionCheckpointStore::save(const std::vector<core::ModelMessage>& conversation,
                                                         const std::vector<core::ToolCall>& pending) {
  // One statement stores the conversation, releases the claim and clears the settled proposal.
  // While a proposal is open, decision is NULL, and after a rejection it is 0; in both cases
  // decision = 1 does not hold and the row stays as it was.
  const auto changed = TRY(for_executor(stored(announcements_.database().execute(
      "UPDATE announcement_tasks "
      "SET checkpoint = ?, dispatching = 0, decision_id = NULL, proposal = NULL, decision = NULL "
      "WHERE thread_id = ? AND state = 'running' AND (decision_id IS NULL OR decision = 1)",
      core::write_checkpoint(conversation, pending), turn_.thread_id))));
  if (changed != 1) return fail(ExecutorError::runtime("Mission no longer active."));
  return {};
}

auto MissionCheckpointStore::before_tool(const core::ToolCall& call, const core::ToolSpec& spec) -> Verdict {
  if (call.name == send_tool || call.name == inbox_tool) {
    // A post is a copy that is shown and read by models: it is stored concealed.
    auto answer = post_channel_message(announcements_, turn_.thread_id,
                                       secrets_ ? core::concealed_call(*secrets_, call) : call);
    // A refused post becomes a failed tool result that carries the reason, instead of an error of
    // the hook itself.
    if (!answer) return core::ToolResult{false, json::Object{{"error", answer.error().message()}}};
    return core::ToolResult{true, std::move(*answer)};
  }
  if (is_company_channel_tool(call.name)) return std::nullopt;

  // A proposal that is already there was made about this call, before a restart.
  const auto proposal = TRY(for_executor(load_proposal(announcements_, turn_.thread_id)));
  // Must come before ask_director: a second consultation could end in request_decision, which
  // fails while decision_id is set.
  if (proposal) return await_user(call, *proposal);
  if (call.name == consult_tool || approval::needs_approval(call, spec)) return ask_director(call);
  return claim_operation();
}

std::optional<core::ModelMessage> MissionCheckpointStore::injected_message() {
  return read_channel_context(announcements_, turn_.thread_id);
}

Result<void, ExecutorError> MissionCheckpointStore::finish(const std::string& answer) {
  if (text::is_blank(answer)) return {};
  TRY(for_executor(stored(
      announcements_.database().execute("UPDATE announcement_tasks SET output = ?, checkpoint = NULL "
                                        "WHERE thread_id = ? AND state = 'running' AND dispatching = 0",
                                        answer, turn_.thread_id))));
  return {};
}

auto MissionCheckpointStore::ask_director(const core::ToolCall& call) -> Verdict {
  const bool is_consult = call.name == consult_tool;
  const auto answer = director_.consult_director(turn_.thread_id, call, turn_.scheduled, turn_.stop);
  // Checked before the answer, since a stop can also make the consultation fail and would then
  // reach the model as a missing decision.
  if (turn_.stop.stop_requested()) return fail(ExecutorError::cancelled());
  if (!answer) return no_decision();

  if (const auto* advice = std::get_if<Advise>(&answer->review)) {
    // The same advice counts as success for a consultation, which asked for it, and as failure for
    // a gated tool, which did not run.
    return text::is_blank(advice->answer) ? no_decision() : director_says(advice->answer, is_consult);
  }
  if (const auto* choice = std::get_if<Business>(&answer->review)) {
    if (!is_presentable(*choice)) return no_decision();
    const Proposal proposal{new_id(),         answer->director_id,    choice->category,
                            choice->question, choice->recommendation, choice->impact};
    // Stored before the notification, so that the proposal is there when the user looks. Its new
    // id is what decide matches later.
    TRY(for_executor(request_decision(announcements_, turn_.thread_id, proposal)));
    notifications_.notify("Business decision needed. Review the Director’s proposal in Execution center.");
    return await_user(call, proposal);
  }
  // "Execute" answers no question.
  return is_consult ? no_decision() : claim_operation();
}

auto MissionCheckpointStore::await_user(const core::ToolCall& call, const Proposal& proposal) -> Verdict {
  const auto decision = TRY(for_executor(wait_for_decision(announcements_, turn_.thread_id, turn_.stop)));
  if (decision == Decision::Stopped) return fail(ExecutorError::cancelled());
  if (decision == Decision::Rejected) return fail(ExecutorError::approval_rejected("Business proposal"));
  // A consultation has no operation to claim: the approval itself is the answer, and the next save
  // clears the proposal.
  if (call.name == consult_tool) return director_says("Approved: " + proposal.recommendation, true);
  return claim_operation();
}

auto MissionCheckpointStore::claim_operation() -> Verdict {
  // A claim on a tool that will not run would report an effect that nobody can confirm.
  if (turn_.stop.stop_requested()) return fail(ExecutorError::cancelled());
  // Test and set are one statement: the first claim turns dispatching from 0 to 1, and a second
  // one before the next save changes 0 rows and fails.
  const auto changed = TRY(for_executor(stored(announcements_.database().execute(
      "UPDATE announcement_tasks SET dispatching = 1 WHERE thread_id = ? AND state = 'running' "
      "AND checkpoint IS NOT NULL AND dispatching = 0 AND (decision_id IS NULL OR decision = 1)",
      turn_.thread_id))));
  if (changed != 1) return fail(ExecutorError::runtime("Operation already claimed or not authorized."));
  return std::nullopt;
}

}  // namespace tavix::announcements::mission
