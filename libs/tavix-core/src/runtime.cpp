#include <tavix/core/runtime.h>

namespace tavix::core {
namespace {

Event status_event(Uuid task_id, TaskStatus status) {
  switch (status) {
    case TaskStatus::WaitingApproval: return {EventType::ApprovalRequested, {.task_id = task_id}};
    case TaskStatus::Completed: return {EventType::TaskCompleted, {.task_id = task_id}};
    case TaskStatus::Failed: return {EventType::TaskFailed, {.task_id = task_id, .error = "task failed"}};
    case TaskStatus::Queued:
    case TaskStatus::Running:
    case TaskStatus::Cancelled: break;
  }
  return {EventType::TaskUpdated, {.task_id = task_id}};
}

}  // namespace

Uuid AgentRuntime::register_agent(Agent agent) {
  const Uuid id = agent.id;
  {
    const MutexLock lock(mutex_);
    agents_.insert_or_assign(id, std::move(agent));
  }
  events_.send({EventType::AgentCreated, {.agent_id = id}});
  return id;
}

Result<Uuid, RuntimeError> AgentRuntime::create_task(Task task) {
  const Uuid id = task.id;
  const Uuid agent_id = task.agent_id;
  {
    const MutexLock lock(mutex_);
    if (!agents_.contains(agent_id)) {
      return fail(RuntimeErrorKind::AgentNotFound, "agent not found: " + agent_id.to_string());
    }
    tasks_.insert_or_assign(id, std::move(task));
  }
  events_.send({EventType::TaskCreated, {.task_id = id, .agent_id = agent_id}});
  return id;
}

Result<void, RuntimeError> AgentRuntime::set_task_status(Uuid task_id, TaskStatus status) {
  {
    const MutexLock lock(mutex_);
    const auto task = tasks_.find(task_id);
    if (task == tasks_.end())
      return fail(RuntimeErrorKind::TaskNotFound, "task not found: " + task_id.to_string());
    task->second.status = status;
    task->second.updated_at = clock_.now();
  }
  events_.send(status_event(task_id, status));
  return {};
}

RuntimeSnapshot AgentRuntime::snapshot() const {
  RuntimeSnapshot snapshot;
  const MutexLock lock(mutex_);
  for (const auto& [id, agent] : agents_) snapshot.agents.push_back(agent);
  for (const auto& [id, task] : tasks_) snapshot.tasks.push_back(task);
  return snapshot;
}

}  // namespace tavix::core
