#include "chat/activity_recorder.h"

#include <exception>

#include "chat/events.h"
#include "chat/log.h"

namespace tavix::chat {

ActivityLine tool_line(const core::ToolCall& call, const core::ToolResult& result) {
  auto output = result.output;
  if (auto* const members = output.as_object()) members->erase("__image__");
  return {.kind = MessageKind::Tool,
          .content = "Ran " + call.name,
          .payload = json::Object{{"arguments", call.arguments},
                                  {"output", std::move(output)},
                                  {"success", result.success},
                                  {"tool", call.name}}};
}

ActivityRecorder::ActivityRecorder(ChatStore& store, ipc::EventBus& events, Workers& workers,
                                   std::string thread_id)
    : store_(store), events_(events), workers_(workers), thread_id_(std::move(thread_id)) {}

void ActivityRecorder::record(ActivityLine line) {
  const std::scoped_lock lock(mutex_);
  if (closed_) return;
  lines_.push_back(std::move(line));
  if (lines_.size() == 1) workers_.post([this] { drain(); });
}

void ActivityRecorder::close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  drained_.wait(lock, [&] { return lines_.empty(); });
}

void ActivityRecorder::drain() {
  std::unique_lock lock(mutex_);
  for (; !lines_.empty(); lines_.pop_front()) {
    const auto line = std::move(lines_.front());
    lock.unlock();
    publish(line);
    lock.lock();
  }
  drained_.notify_all();
}

// Nothing may leave this, or close() would wait for ever.
void ActivityRecorder::publish(const ActivityLine& line) try {
  const auto stored = store_.messages().append_event(thread_id_, MessageRole::Assistant, line.content,
                                                     line.kind, line.payload.dump());
  warn_on_failure("could not store an activity line", stored);
  if (stored) events_.emit(activity_event, *stored);
} catch (const std::exception& exception) {
  logger.error("could not publish an activity line: {}", exception.what());
}

}  // namespace tavix::chat
