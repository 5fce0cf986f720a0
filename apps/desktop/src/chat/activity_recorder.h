#pragma once

#include <condition_variable>
#include <span>
#include <string>
#include <vector>

#include <tavix/base/mutex.h>
#include <tavix/base/workers.h>
#include <tavix/core/conversation.h>

#include "chat_store/messages.h"

namespace tavix::ipc {
class EventBus;
}

namespace tavix::chat {

// A picture that the tool returned for the model is left out.
ActivityLine tool_line(const core::ToolCall& call, const core::ToolResult& result);

// Stores and then announces the lines of one turn, in order and on a worker, so that the turn never waits
// for the disk. Those that arrive during one write share the next. Any thread may record.
class ActivityRecorder {
 public:
  ActivityRecorder(ChatStore& store, ipc::EventBus& events, Workers& workers, std::string thread_id);
  ~ActivityRecorder() { close(); }

  void record(ActivityLine line);
  // Returns when every line so far is stored and announced. Later ones are dropped.
  void close();

 private:
  void drain();
  void publish(std::span<const ActivityLine> lines);

  ChatStore& store_;
  ipc::EventBus& events_;
  Workers& workers_;
  const std::string thread_id_;

  Mutex mutex_;
  std::condition_variable drained_;
  std::vector<ActivityLine> waiting_ GUARDED_BY(mutex_);
  bool draining_ GUARDED_BY(mutex_) = false;
  bool closed_ GUARDED_BY(mutex_) = false;
};

}  // namespace tavix::chat
