#pragma once

#include <condition_variable>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

#include <tavix/base/function_ref.h>
#include <tavix/base/mutex.h>
#include <tavix/core/executor_hooks.h>

namespace tavix::approval {

struct PendingRequest {
  Uuid request_id;
  core::ToolCall call;
  // What the question says beside the call, such as the hidden values that it sends as they are.
  std::string notice;
};

// The one place where tool calls wait for a person's consent, which the window or the phone gives. Nothing
// is stored. Safe on any thread.
class ApprovalBroker {
 public:
  // Blocks until the call is decided, or refuses it when `stop` comes first. A task can have one request at
  // a time. `on_registered` is given the request's id as soon as that can be answered.
  Result<core::ApprovalDecision, core::ExecutorError> request_and_wait(
      Uuid task_id, const core::ToolCall& call, std::stop_token stop,
      FunctionRef<void(Uuid request_id)> on_registered = [](Uuid) {}, std::string notice = {});

  // False when nothing undecided has that id.
  bool resolve(Uuid task_id, core::ApprovalDecision decision);
  bool resolve_request(Uuid request_id, core::ApprovalDecision decision);

  // What is still undecided: the ids of the tasks, and the requests themselves.
  std::vector<Uuid> pending() const;
  std::vector<PendingRequest> pending_requests() const;

 private:
  struct Entry {
    PendingRequest request;
    std::optional<core::ApprovalDecision> decision;
  };

  bool decide(Entry& entry, core::ApprovalDecision decision);

  mutable Mutex mutex_;
  std::condition_variable_any decided_;
  // By task. Only the thread that waits for an entry removes it.
  std::map<Uuid, Entry> entries_ GUARDED_BY(mutex_);
};

}  // namespace tavix::approval
