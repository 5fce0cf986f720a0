/*
 * Hands out the current list and replaces it as a whole, so a reader keeps the list it took.
 */
#include "skill_state/skill_state.h"

namespace tavix {

SkillState::Snapshot SkillState::skills() const {
  const MutexLock lock(mutex_);
  return skills_;
}

void SkillState::refresh() {
  const std::scoped_lock turn(refresh_turn_);
  auto listed = store_.skills().list_skills();
  if (!listed) return;
  auto snapshot = std::make_shared<const std::vector<Skill>>(std::move(*listed));
  // Taken only after the store was read, so that readers wait for no more than the swap. The old
  // list then sits in snapshot, which is destroyed after this lock is released.
  const MutexLock lock(mutex_);
  skills_.swap(snapshot);
}

}  // namespace tavix
