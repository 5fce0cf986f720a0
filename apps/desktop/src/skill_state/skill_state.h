#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <tavix/base/mutex.h>

#include "chat_store/skills.h"

namespace tavix {

// The copy of the skill library that turns search and read. The application owns one, and it is safe on any
// thread. Whoever changes the library in the store calls refresh() before answering.
class SkillState {
 public:
  using Snapshot = std::shared_ptr<const std::vector<Skill>>;

  explicit SkillState(ChatStore& store) : store_(store) {}

  // By name; never null, and never changed afterwards.
  Snapshot skills() const;
  // Keeps the copy it has when the store cannot be read.
  void refresh();

 private:
  ChatStore& store_;
  // Refreshes take turns, so that an older list never replaces a newer one.
  std::mutex refresh_turn_;
  mutable Mutex mutex_;
  Snapshot skills_ GUARDED_BY(mutex_) = std::make_shared<const std::vector<Skill>>();
};

}  // namespace tavix
