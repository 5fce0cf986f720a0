// What an AgentRuntime announces, and the bus that carries it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <tavix/core/runtime_records.h>

namespace tavix::core {

enum class EventType {
  AgentCreated,
  AgentStarted,
  AgentPaused,
  AgentStatusChanged,
  TaskCreated,
  TaskUpdated,
  ApprovalRequested,
  TaskCompleted,
  TaskFailed,
};
constexpr auto enum_names(EventType) {
  using enum EventType;
  return names<EventType>({{AgentCreated, "AgentCreated"},
                           {AgentStarted, "AgentStarted"},
                           {AgentPaused, "AgentPaused"},
                           {AgentStatusChanged, "AgentStatusChanged"},
                           {TaskCreated, "TaskCreated"},
                           {TaskUpdated, "TaskUpdated"},
                           {ApprovalRequested, "ApprovalRequested"},
                           {TaskCompleted, "TaskCompleted"},
                           {TaskFailed, "TaskFailed"}});
}

// Each type of event fills the fields that concern it.
struct EventData {
  std::optional<Uuid> task_id;
  std::optional<Uuid> agent_id;
  std::optional<AgentStatus> status;
  std::optional<std::string> error;

  static constexpr std::string_view json_name = "RuntimeEventData";
  static constexpr auto fields = json::fields("task_id", json::omitted_if_empty(&EventData::task_id),    //
                                              "agent_id", json::omitted_if_empty(&EventData::agent_id),  //
                                              "status", json::omitted_if_empty(&EventData::status),      //
                                              "error", json::omitted_if_empty(&EventData::error));
};

struct Event {
  EventType type = EventType::AgentCreated;
  EventData data;

  static constexpr std::string_view json_name = "RuntimeEvent";
  static constexpr auto fields = json::fields("type", &Event::type,  //
                                              "data", &Event::data);
};

struct ReceivedEvent {
  Event event;
  // How many events before this one were lost because the receiver had fallen too far behind.
  std::uint64_t missed = 0;
};

class EventReceiver;

// Hands every event to every receiver. Sending never blocks, so a slow receiver delays nobody.
// Safe on any thread.
class EventBus {
 public:
  // How far a receiver may fall behind.
  static constexpr std::size_t capacity = 1024;

  EventBus();
  EventBus(const EventBus&) = delete;
  EventBus& operator=(const EventBus&) = delete;
  // Ends the stream of every receiver.
  ~EventBus();

  void send(Event event);
  // Receives what is sent from now on.
  EventReceiver subscribe();

 private:
  friend class EventReceiver;
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

// One reader's position in the stream. It may outlive the bus; one thread at a time uses it.
class EventReceiver {
 public:
  // Waits for the next event. Nothing once all are read and either the bus is gone or `stop` is requested.
  std::optional<ReceivedEvent> receive(std::stop_token stop = {});

 private:
  friend class EventBus;
  EventReceiver(std::shared_ptr<EventBus::Channel> channel, std::uint64_t next);

  std::shared_ptr<EventBus::Channel> channel_;
  std::uint64_t next_;
};

}  // namespace tavix::core
