/*
 * Passes a business decision between a mission's thread and the user through the task's row.
 * request_decision stores the proposal, and wait_for_decision blocks until decide fills the
 * decision column; both writers raise the change signal that the wait listens to. A set
 * decision_id with a NULL decision means that the proposal is open.
 */
#include "announcements/mission/decisions.h"

namespace tavix::announcements::mission {

Result<std::optional<Proposal>> load_proposal(Announcements& announcements, std::string_view thread_id) {
  return stored(announcements.database().query_one<std::optional<Proposal>>(
      "SELECT proposal FROM announcement_tasks WHERE thread_id = ? AND state = 'running' AND dispatching = 0",
      thread_id));
}

Result<> request_decision(Announcements& announcements, std::string_view thread_id,
                          const Proposal& proposal) {
  const auto changed = TRY(stored(announcements.database().execute(
      "UPDATE announcement_tasks SET decision_id = ?, proposal = ? WHERE thread_id = ? AND state = 'running' "
      "AND checkpoint IS NOT NULL AND decision_id IS NULL AND dispatching = 0",
      proposal.id, json::write(proposal), thread_id)));
  if (changed != 1) return fail("Decision already requested.");
  announcements.changes().raise();
  return {};
}

Result<Decision> wait_for_decision(Announcements& announcements, std::string_view thread_id,
                                   std::stop_token stop) {
  // Subscribed before the first query, so that a decision made between the query and the wait is
  // not missed.
  auto changes = announcements.changes().subscribe();
  do {
    // Three outcomes: no proposal reads as 1 and proceeds, a stored 0 or 1 ends the wait, and NULL
    // goes round again.
    const auto approved = TRY(stored(announcements.database().query_one<std::optional<bool>>(
        "SELECT CASE WHEN decision_id IS NULL THEN 1 ELSE decision END FROM announcement_tasks "
        "WHERE thread_id = ? AND state = 'running'",
        thread_id)));
    if (approved) return *approved ? Decision::Proceed : Decision::Rejected;
  } while (changes.wait(stop));
  return Decision::Stopped;
}

// The first answer stands, since a second finds decision filled and changes 0 rows. Approval also
// appends the proposal to approved_choices, which later consultations show to the Director.
Result<> decide(Announcements& announcements, std::string_view proposal_id, bool approved) {
  // A task that a restart put back in the queue keeps its open proposal.
  const auto changed = TRY(stored(announcements.database().execute(
      "UPDATE announcement_tasks SET decision = ?1, approved_choices = CASE WHEN ?1 "
      "THEN json_insert(approved_choices, '$[#]', json(proposal)) ELSE approved_choices END "
      "WHERE decision_id = ?2 AND decision IS NULL AND state IN ('running', 'queued') AND dispatching = 0",
      approved, proposal_id)));
  if (changed != 1) return fail("This decision is no longer pending.");
  announcements.changes().raise();
  return {};
}

}  // namespace tavix::announcements::mission
