#include <tavix/core/memory.h>

namespace tavix::core {

MemoryRecord MemoryRecord::create(Uuid agent_id, std::string content, Timestamp now) {
  return {.id = Uuid::random(),
          .agent_id = agent_id,
          .content = std::move(content),
          .metadata = json::Object(),
          .created_at = now};
}

MemoryError MemoryError::backend(std::string detail) {
  return {MemoryErrorKind::Backend, "memory backend error: {}", std::move(detail)};
}

}  // namespace tavix::core
