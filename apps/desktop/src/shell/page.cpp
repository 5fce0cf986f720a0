/*
 * Gathers the messages for one page load as a growing JSON array until they are fetched. The
 * opening bracket comes with the first message and the closing one when the array is taken, so an
 * empty string means that nothing waits.
 */
#include "shell/page.h"

#include <tavix/json/value.h>

namespace tavix::shell {

void Page::listen(std::string event) {
  const MutexLock lock(mutex_);
  events_.insert(std::move(event));
}

void Page::unlisten(std::string_view event) {
  const MutexLock lock(mutex_);
  // Erases a single entry. Erasing by name would also drop the other listeners to the same event.
  if (const auto found = events_.find(event); found != events_.end()) events_.erase(found);
}

void Page::answer(std::int64_t call_id, const Result<std::string>& result_json) {
  if (result_json) {
    // The result is JSON already and goes in as it is, while an error's text needs escaping and so
    // is built as a value.
    enqueue(fmt::format(R"({{"id":{},"ok":{}}})", call_id, *result_json));
  } else {
    enqueue(json::Value(json::Object{{"id", call_id}, {"error", result_json.error().message()}}).dump());
  }
}

void Page::publish(std::string_view event, std::string_view payload_json) {
  // The lock ends with this statement, as it must: send() goes on to take the same mutex in
  // enqueue().
  if (const MutexLock lock(mutex_); !events_.contains(event)) return;
  send(event, payload_json);
}

bool Page::send(std::string_view event, std::string_view payload_json) {
  return enqueue(fmt::format(R"({{"event":{},"payload":{}}})", json::Value(event).dump(), payload_json));
}

bool Page::enqueue(std::string_view message_json) {
  const MutexLock lock(mutex_);
  if (closed_.stop_requested()) return false;
  const bool is_first = queue_.empty();
  // Two messages a and b make "[a" and then "[a,b"; take_messages() adds the last bracket.
  queue_.append(is_first ? "[" : ",").append(message_json);
  // Called once per batch and with the mutex held, so the callback must not call back into the
  // page.
  if (is_first) on_message_();
  return true;
}

std::string Page::take_messages() {
  const MutexLock lock(mutex_);
  if (!queue_.empty()) queue_ += ']';
  return std::exchange(queue_, {});
}

void Page::close() {
  // Stopping comes before the clearing: a message that got in earlier is cleared, and one that
  // comes later is refused by enqueue().
  closed_.request_stop();
  const MutexLock lock(mutex_);
  queue_.clear();
}

}  // namespace tavix::shell
