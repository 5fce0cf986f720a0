#include "chat/running_threads.h"

#include <algorithm>
#include <utility>

namespace tavix::chat {

RunningTurn::RunningTurn(RunningThreads& registry, std::string thread_id, std::stop_source cancel)
    : registry_(&registry), thread_id_(std::move(thread_id)), cancel_(std::move(cancel)) {}

RunningTurn::RunningTurn(RunningTurn&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)),
      thread_id_(std::move(other.thread_id_)),
      cancel_(std::move(other.cancel_)) {}

void RunningTurn::release() {
  auto* const registry = std::exchange(registry_, nullptr);
  if (!registry) return;
  const MutexLock lock(registry->mutex_);
  registry->entries_.erase(thread_id_);
  registry->ended_.notify_all();
}

RunningThreads::Departure::Departure(RunningThreads& registry, std::vector<std::string> bot_ids,
                                     Duration limit)
    : registry_(registry), bot_ids_(std::move(bot_ids)) {
  std::vector<std::stop_source> cancels;
  MutexLock lock(registry_.mutex_);
  registry_.leaving_.insert(bot_ids_.begin(), bot_ids_.end());
  for (const auto& [thread_id, entry] : registry_.entries_) {
    if (std::ranges::find(bot_ids_, entry.bot_id) != bot_ids_.end()) cancels.push_back(entry.cancel);
  }
  lock.unlock();
  for (auto& cancel : cancels) cancel.request_stop();
  lock.lock();
  ended_ = lock.wait_for(registry_.ended_, limit,
                         [&]() REQUIRES(registry_.mutex_) { return !registry_.runs_any_of(bot_ids_); });
}

RunningThreads::Departure::~Departure() {
  const MutexLock lock(registry_.mutex_);
  for (const auto& bot_id : bot_ids_) registry_.leaving_.erase(registry_.leaving_.find(bot_id));
}

bool RunningThreads::runs_any_of(const std::vector<std::string>& bot_ids) const {
  return std::ranges::any_of(entries_, [&](const auto& entry) {
    return std::ranges::find(bot_ids, entry.second.bot_id) != bot_ids.end();
  });
}

Result<RunningTurn> RunningThreads::start(std::string thread_id, std::string bot_id) {
  const MutexLock lock(mutex_);
  if (leaving_.contains(bot_id)) return fail("This agent is being removed.");
  const auto [entry, added] = entries_.try_emplace(thread_id, Entry{std::move(bot_id), std::stop_source()});
  if (!added) return fail("A turn is already running in this mission.");
  return RunningTurn(*this, std::move(thread_id), entry->second.cancel);
}

bool RunningThreads::cancel(std::string_view thread_id) {
  MutexLock lock(mutex_);
  const auto entry = entries_.find(thread_id);
  if (entry == entries_.end()) return false;
  auto source = entry->second.cancel;
  // The request runs the callbacks of whatever the turn is waiting for.
  lock.unlock();
  source.request_stop();
  return true;
}

std::vector<std::string> RunningThreads::thread_ids() const {
  const MutexLock lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [thread_id, entry] : entries_) ids.push_back(thread_id);
  return ids;
}

std::vector<std::string> RunningThreads::bot_ids() const {
  const MutexLock lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [thread_id, entry] : entries_) ids.push_back(entry.bot_id);
  return ids;
}

}  // namespace tavix::chat
