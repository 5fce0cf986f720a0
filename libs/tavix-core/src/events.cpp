/*
 * Passes events from a bus to its receivers through a shared Channel, guarded by one mutex. send()
 * appends and wakes the waiters; a receiver keeps the number of the event it wants next, starting
 * at the count sent when it subscribed. One that falls behind loses the oldest events and learns
 * how many. Shared ownership lets a receiver outlast the bus.
 */
#include <condition_variable>
#include <deque>

#include <tavix/base/mutex.h>
#include <tavix/core/events.h>

namespace tavix::core {

// Events are numbered from 0 in the order sent, and the newest `capacity` of them are kept.
struct EventBus::Channel {
  Mutex mutex;
  std::condition_variable_any changed;
  std::deque<Event> kept GUARDED_BY(mutex);
  std::uint64_t sent GUARDED_BY(mutex) = 0;
  bool closed GUARDED_BY(mutex) = false;
};

EventBus::EventBus() : channel_(std::make_shared<Channel>()) {}

EventBus::~EventBus() {
  const MutexLock lock(channel_->mutex);
  channel_->closed = true;
  channel_->changed.notify_all();
}

void EventBus::send(Event event) {
  const MutexLock lock(channel_->mutex);
  if (channel_->kept.size() == capacity) channel_->kept.pop_front();
  channel_->kept.push_back(std::move(event));
  ++channel_->sent;
  channel_->changed.notify_all();
}

EventReceiver EventBus::subscribe() {
  const MutexLock lock(channel_->mutex);
  return {channel_, channel_->sent};
}

EventReceiver::EventReceiver(std::shared_ptr<EventBus::Channel> channel, std::uint64_t next)
    : channel_(std::move(channel)), next_(next) {}

std::optional<ReceivedEvent> EventReceiver::receive(std::stop_token stop) {
  MutexLock lock(channel_->mutex);
  lock.wait(channel_->changed, std::move(stop),
            [&]() REQUIRES(channel_->mutex) { return next_ < channel_->sent || channel_->closed; });
  // Closed or stopped with nothing left to read. Events still kept are delivered first, even after
  // either.
  if (next_ == channel_->sent) return std::nullopt;

  const std::uint64_t oldest = channel_->sent - channel_->kept.size();
  // With 10 sent and 4 kept, the oldest is 6. A receiver that wants 3 has missed 3, moves on to 6,
  // takes kept[0] and wants 7 next.
  const std::uint64_t missed = oldest > next_ ? oldest - next_ : 0;
  next_ += missed;
  return ReceivedEvent{.event = channel_->kept[next_++ - oldest], .missed = missed};
}

}  // namespace tavix::core
