/*
 * Keeps the register of running turns and of other work by bots, and settles races between their
 * end, a Stop and the removal of a bot. Starting hands out a movable handle whose release erases
 * the entry and wakes the waiters. One mutex guards all entries and flags, and it is let go while
 * a stop is requested. Cancelling and departing both mark first, then request the stop, then wait
 * for the entries to go.
 */
#include "chat/running_threads.h"

#include <algorithm>
#include <utility>

namespace tavix::chat {
namespace {

bool is_any_of(const std::vector<std::string>& bot_ids, std::string_view bot_id) {
  return std::ranges::find(bot_ids, bot_id) != bot_ids.end();
}

}  // namespace

RunningTurn::RunningTurn(RunningThreads& registry, std::string thread_id, std::stop_source cancel)
    : registry_(&registry), thread_id_(std::move(thread_id)), cancel_(std::move(cancel)) {}

// The source loses its registry, so its destructor doesn't free a thread that the new handle
// holds.
RunningTurn::RunningTurn(RunningTurn&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)),
      thread_id_(std::move(other.thread_id_)),
      cancel_(std::move(other.cancel_)) {}

// Finish and cancel take the same mutex, so whichever comes first decides. While the registry
// pointer is set the entry exists, which is why `at` can be used; after a release only the stop
// source is left to ask.
bool RunningTurn::finish() {
  if (!registry_) return !cancel_.stop_requested();
  const MutexLock lock(registry_->mutex_);
  auto& entry = registry_->entries_.at(thread_id_);
  if (entry.cancelled || cancel_.stop_requested()) return false;
  entry.finished = true;
  return true;
}

// The exchange makes a second release, or the destructor after an explicit one, do nothing.
// Without it a late call could erase the entry of the thread's next turn.
void RunningTurn::release() {
  if (auto* const registry = std::exchange(registry_, nullptr)) registry->forget(thread_id_);
}

Engagement::Engagement(RunningThreads& registry, std::uint64_t id, std::stop_source stop)
    : registry_(&registry), id_(id), stop_(std::move(stop)) {}

Engagement::Engagement(Engagement&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)), id_(other.id_), stop_(std::move(other.stop_)) {}

void Engagement::release() {
  if (auto* const registry = std::exchange(registry_, nullptr)) registry->forget(id_);
}

RunningThreads::Departure::Departure(RunningThreads& registry, std::vector<std::string> bot_ids,
                                     Duration limit)
    : registry_(registry), bot_ids_(std::move(bot_ids)) {
  std::vector<std::stop_source> cancels;
  MutexLock lock(registry_.mutex_);
  // Marked before the scan and under the same lock, so no turn of these bots can start unseen
  // while the mutex is released below.
  registry_.leaving_.insert(bot_ids_.begin(), bot_ids_.end());
  for (auto& [thread_id, entry] : registry_.entries_) {
    if (!is_any_of(bot_ids_, entry.bot_id)) continue;
    // A finished turn keeps its outcome, yet its source is stopped too, and the wait below covers
    // it.
    entry.cancelled = !entry.finished;
    cancels.push_back(entry.cancel);
  }
  for (const auto& [id, work] : registry_.works_) {
    if (std::ranges::any_of(work.bot_ids, [&](const auto& bot_id) { return is_any_of(bot_ids_, bot_id); })) {
      cancels.push_back(work.stop);
    }
  }
  // Stop callbacks run on this thread and may need the mutex, for instance to release a handle.
  // The copied sources share their state with the entries and stay valid if those are erased
  // meanwhile.
  lock.unlock();
  for (auto& cancel : cancels) cancel.request_stop();
  lock.lock();
  ended_ = lock.wait_for(registry_.ended_, limit,
                         [&]() REQUIRES(registry_.mutex_) { return !registry_.runs_any_of(bot_ids_); });
}

// To be called while the departure lasts: once its destructor has taken the bots out of leaving_,
// removed_ alone keeps them from starting.
void RunningThreads::Departure::removed() {
  const MutexLock lock(registry_.mutex_);
  registry_.removed_.insert(bot_ids_.begin(), bot_ids_.end());
}

RunningThreads::Departure::~Departure() {
  const MutexLock lock(registry_.mutex_);
  // Erases one occurrence by iterator, as erasing by key would drop them all. A bot in two
  // departures goes from two marks to one and stays barred until the second ends.
  for (const auto& bot_id : bot_ids_) registry_.leaving_.erase(registry_.leaving_.find(bot_id));
}

bool RunningThreads::runs_any_of(const std::vector<std::string>& bot_ids) const {
  const auto takes_part = [&](const std::string& bot_id) { return is_any_of(bot_ids, bot_id); };
  return std::ranges::any_of(entries_, [&](const auto& entry) { return takes_part(entry.second.bot_id); }) ||
         std::ranges::any_of(
             works_, [&](const auto& work) { return std::ranges::any_of(work.second.bot_ids, takes_part); });
}

void RunningThreads::forget(std::string_view thread_id) {
  const MutexLock lock(mutex_);
  if (const auto entry = entries_.find(thread_id); entry != entries_.end()) entries_.erase(entry);
  // Waiters watch for different threads and bots, so all are woken to test their own condition.
  ended_.notify_all();
}

void RunningThreads::forget(std::uint64_t work_id) {
  const MutexLock lock(mutex_);
  works_.erase(work_id);
  ended_.notify_all();
}

Result<> RunningThreads::check_present(std::string_view bot_id) const {
  if (leaving_.contains(bot_id) || removed_.contains(bot_id)) return fail("This agent is being removed.");
  return {};
}

Result<RunningTurn> RunningThreads::start(std::string thread_id, std::string bot_id) {
  const MutexLock lock(mutex_);
  TRY(check_present(bot_id));
  // The key is copied, which leaves thread_id intact for the handle. A busy thread keeps its
  // entry, and the serial spent on the refused attempt is just skipped.
  const auto [entry, added] =
      entries_.try_emplace(thread_id, Entry{.serial = ++next_serial_, .bot_id = std::move(bot_id)});
  if (!added) return fail("A turn is already running in this mission.");
  return RunningTurn(*this, std::move(thread_id), entry->second.cancel);
}

Result<Engagement> RunningThreads::engage(std::vector<std::string> bot_ids) {
  const MutexLock lock(mutex_);
  // All bots are checked before anything is registered, so one that is leaving refuses the whole
  // work and leaves no trace.
  for (const auto& bot_id : bot_ids) TRY(check_present(bot_id));
  const auto id = ++next_serial_;
  const auto& work = works_.emplace(id, Work{std::move(bot_ids), std::stop_source()}).first->second;
  return Engagement(*this, id, work.stop);
}

bool RunningThreads::cancel(std::string_view thread_id, Duration limit) {
  MutexLock lock(mutex_);
  const auto entry = entries_.find(thread_id);
  if (entry == entries_.end()) return false;
  // Finding the thread busy isn't enough to tell that the turn goes on: if turn 7 ends and turn 8
  // starts before this wakes, the changed serial ends the wait.
  const auto serial = entry->second.serial;
  const bool cut_short = !entry->second.finished;
  if (cut_short) {
    entry->second.cancelled = true;
    // A copy, since the turn may end and take its entry along once the mutex is released.
    auto source = entry->second.cancel;
    // The request runs the callbacks of whatever the turn is waiting for.
    lock.unlock();
    source.request_stop();
    lock.lock();
  }
  // So that a message sent after the answer finds the thread free.
  lock.wait_for(ended_, limit, [&]() REQUIRES(mutex_) {
    const auto now = entries_.find(thread_id);
    return now == entries_.end() || now->second.serial != serial;
  });
  return cut_short;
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
