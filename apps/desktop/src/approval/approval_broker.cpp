/*
 * Lets one thread wait for a decision that another gives. request_and_wait() files an entry under
 * its task and sleeps; resolve() or resolve_request() writes the decision into the entry and wakes
 * the sleepers; the waiting thread reads it and removes the entry.
 */
#include "approval/approval_broker.h"

namespace tavix::approval {

Result<core::ApprovalDecision, core::ExecutorError> ApprovalBroker::request_and_wait(
    Uuid task_id, const core::ToolCall& call, std::stop_token stop, FunctionRef<void(Uuid)> on_registered,
    std::string notice) {
  const auto request_id = Uuid::random();
  MutexLock lock(mutex_);
  const auto [position, added] =
      entries_.try_emplace(task_id, Entry{.request = {request_id, call, std::move(notice)}});
  // An entry that is decided but not yet removed by its waiter still counts here, so a task can
  // ask again only after its earlier call has finished.
  if (!added) return fail(core::ExecutorError::runtime("This task already has a pending approval."));
  const auto& entry = position->second;

  // Unlocked so that the callback may itself call the broker. A decision that arrives meanwhile is
  // kept in the entry, and the wait below then ends at once. The entry stays valid because a
  // std::map does not move its elements when others come and go.
  lock.unlock();
  on_registered(request_id);
  lock.lock();

  lock.wait(decided_, stop, [&] { return entry.decision.has_value(); });
  // There is no decision only when `stop` ended the wait. One made before the stop was noticed
  // still counts.
  const auto decision = entry.decision.value_or(core::ApprovalDecision::Reject);
  entries_.erase(position);
  return decision;
}

bool ApprovalBroker::resolve(Uuid task_id, core::ApprovalDecision decision) {
  const MutexLock lock(mutex_);
  const auto position = entries_.find(task_id);
  return position != entries_.end() && decide(position->second, decision);
}

bool ApprovalBroker::resolve_request(Uuid request_id, core::ApprovalDecision decision) {
  const MutexLock lock(mutex_);
  // The map is keyed by task, so finding a request id takes a scan.
  for (auto& [task_id, entry] : entries_) {
    if (entry.request.request_id == request_id) return decide(entry, decision);
  }
  return false;
}

std::vector<Uuid> ApprovalBroker::pending() const {
  const MutexLock lock(mutex_);
  std::vector<Uuid> task_ids;
  for (const auto& [task_id, entry] : entries_) {
    if (!entry.decision) task_ids.push_back(task_id);
  }
  return task_ids;
}

std::vector<PendingRequest> ApprovalBroker::pending_requests() const {
  const MutexLock lock(mutex_);
  std::vector<PendingRequest> requests;
  for (const auto& [task_id, entry] : entries_) {
    if (!entry.decision) requests.push_back(entry.request);
  }
  return requests;
}

// The caller must hold the mutex. The first decision stands; a later one changes nothing and gets
// false.
bool ApprovalBroker::decide(Entry& entry, core::ApprovalDecision decision) {
  if (entry.decision) return false;
  entry.decision = decision;
  // All waiting tasks share one condition variable, so waking a single thread could wake the wrong
  // one and leave the decided one asleep.
  decided_.notify_all();
  return true;
}

}  // namespace tavix::approval
