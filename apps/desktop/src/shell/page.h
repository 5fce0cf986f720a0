#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <stop_token>
#include <string>

#include <tavix/base/mutex.h>
#include <tavix/base/result.h>

namespace tavix::shell {

// One load of the top frame, and the messages that wait for it. Answers, events and channel messages share
// one queue, so the page sees them in the order in which they were made. Safe on any thread.
class Page {
 public:
  // `on_message` is told when the queue is no longer empty.
  Page(std::string id, bool is_embedded, std::function<void()> on_message)
      : id_(std::move(id)), is_embedded_(is_embedded), on_message_(std::move(on_message)) {}

  const std::string& id() const { return id_; }
  bool is_embedded() const { return is_embedded_; }
  std::stop_token closed() const { return closed_.get_token(); }

  // Each listen() is undone by one unlisten().
  void listen(std::string event);
  void unlisten(std::string_view event);

  void answer(std::int64_t call_id, const Result<std::string>& result_json);
  // Dropped unless the page listens to it.
  void publish(std::string_view event, std::string_view payload_json);
  // False once the page is gone.
  bool send(std::string_view event, std::string_view payload_json);

  // All that waits, as a JSON array; empty when nothing does.
  std::string take_messages();
  void close();

 private:
  bool enqueue(std::string_view message_json);

  const std::string id_;
  const bool is_embedded_;
  const std::function<void()> on_message_;
  std::stop_source closed_;

  Mutex mutex_;
  std::multiset<std::string, std::less<>> events_ GUARDED_BY(mutex_);
  // A JSON array that lacks its closing bracket.
  std::string queue_ GUARDED_BY(mutex_);
};

}  // namespace tavix::shell
