#include "chat/activity_recorder.h"

#include <exception>
#include <utility>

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
  const MutexLock lock(mutex_);
  if (closed_) return;
  waiting_.push_back(std::move(line));
  if (!std::exchange(draining_, true)) workers_.post([this] { drain(); });
}

void ActivityRecorder::close() {
  MutexLock lock(mutex_);
  closed_ = true;
  lock.wait(drained_, [&]() REQUIRES(mutex_) { return !draining_; });
}

void ActivityRecorder::drain() {
  MutexLock lock(mutex_);
  while (!waiting_.empty()) {
    const auto lines = std::exchange(waiting_, {});
    lock.unlock();
    publish(lines);
    lock.lock();
  }
  draining_ = false;
  drained_.notify_all();
}

// Nothing may leave this, or close() would wait for ever.
void ActivityRecorder::publish(std::span<const ActivityLine> lines) try {
  const auto stored = store_.messages().append_events(thread_id_, lines);
  warn_on_failure("could not store activity lines", stored);
  if (!stored) return;
  for (const auto& message : *stored) events_.emit(activity_event, message);
} catch (const std::exception& exception) {
  logger.error("could not publish activity lines: {}", exception.what());
}

}  // namespace tavix::chat
