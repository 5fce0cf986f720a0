#include <tavix/core/runtime_records.h>

namespace tavix::core {

Task Task::create(Uuid agent_id, std::string instruction, Timestamp now) {
  return {.id = Uuid::random(),
          .agent_id = agent_id,
          .instruction = std::move(instruction),
          .status = TaskStatus::Queued,
          .created_at = now,
          .updated_at = now};
}

}  // namespace tavix::core
