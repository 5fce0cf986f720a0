#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <tavix/base/function_ref.h>
#include <tavix/base/mutex.h>
#include <tavix/core/memory.h>

namespace tavix {

// The long-term memory of all bots, kept in one file. The application owns one, which every turn and command
// shares, so that none overwrites what another has written. Safe on any thread.
//
// The file is read at first use. While it cannot be read, every operation fails and nothing is written.
// A change that cannot be saved is not made.
class MemoryStore final : public core::MemoryBackend {
 public:
  // Over all bots; the oldest give way.
  static constexpr std::size_t max_records = 500;

  explicit MemoryStore(std::filesystem::path file) : file_(std::move(file)) {}

  // Reads the file unless that has been done, for callers that want to fail early.
  Result<> load();

  Result<void, core::MemoryError> remember(core::MemoryRecord record) override;
  // The records that hold the most words of the query; among equals, the oldest first.
  Result<std::vector<core::MemoryRecord>, core::MemoryError> recall(const core::MemoryQuery& query) override;
  // Newest first.
  Result<std::vector<core::MemoryRecord>, core::MemoryError> list(Uuid agent_id) override;
  Result<bool, core::MemoryError> forget(Uuid record_id) override;
  // Gives the number of records that the agent had.
  Result<std::size_t, core::MemoryError> forget_all(Uuid agent_id);

 private:
  using Records = std::vector<core::MemoryRecord>;

  Result<Records, core::MemoryError> records_of(Uuid agent_id);
  Result<std::size_t, core::MemoryError> forget_if(FunctionRef<bool(const core::MemoryRecord&)> matches);

  // Both need the lock.
  Result<> ensure_loaded() REQUIRES(mutex_);
  Result<> save(core::MemoryFile content) REQUIRES(mutex_);

  const std::filesystem::path file_;
  Mutex mutex_;
  // What the file holds; absent until it has been read.
  std::optional<core::MemoryFile> content_ GUARDED_BY(mutex_);
};

}  // namespace tavix
