// An agent's long-term memory: its records, and the interface to whatever keeps them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <tavix/core/detailed_error.h>
#include <tavix/json/record.h>

namespace tavix::core {

struct MemoryRecord {
  Uuid id;
  Uuid agent_id;
  std::string content;
  json::Value metadata;
  Timestamp created_at;

  // With a fresh id and an empty object as metadata.
  static MemoryRecord create(Uuid agent_id, std::string content, Timestamp now);

  static constexpr auto fields = json::fields("id", &MemoryRecord::id,              //
                                              "agent_id", &MemoryRecord::agent_id,  //
                                              "content", &MemoryRecord::content,    //
                                              "metadata", &MemoryRecord::metadata,  //
                                              "created_at", &MemoryRecord::created_at);
};

// The content of memory.json.
struct MemoryFile {
  // Oldest first.
  std::vector<MemoryRecord> records;

  static constexpr auto fields = json::fields("records", &MemoryFile::records);
};

struct MemoryQuery {
  std::string query;
  Uuid agent_id;
  std::size_t limit = 0;
};

enum class MemoryErrorKind { Backend };

class MemoryError : public DetailedError<MemoryErrorKind> {
 public:
  static MemoryError backend(std::string detail);

  using DetailedError::DetailedError;
};

class MemoryBackend {
 public:
  virtual ~MemoryBackend() = default;

  virtual Result<void, MemoryError> remember(MemoryRecord record) = 0;
  // At most `limit` of the agent's records that match, in the backend's own order.
  virtual Result<std::vector<MemoryRecord>, MemoryError> recall(const MemoryQuery& query) = 0;
  virtual Result<std::vector<MemoryRecord>, MemoryError> list(Uuid agent_id) = 0;
  // False when there was no such record.
  virtual Result<bool, MemoryError> forget(Uuid record_id) = 0;
};

}  // namespace tavix::core
