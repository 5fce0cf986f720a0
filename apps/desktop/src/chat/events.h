// What the window, and a paired phone, hear of a turn.
#pragma once

#include <string>
#include <string_view>

#include "ipc/event_bus.h"

namespace tavix::chat {

// One piece of the reply, as the model streamed it.
inline constexpr std::string_view delta_event = "chat://delta";
struct ChatDelta {
  std::string thread_id;
  std::string text;

  static constexpr auto fields = json::fields("threadId", &ChatDelta::thread_id, "text", &ChatDelta::text);
};

// Carries a Message that is already stored.
inline constexpr std::string_view activity_event = "chat://activity";

// The live view of the thread's local VM is ready.
inline constexpr std::string_view desktop_event = "chat://desktop";
struct ChatDesktop {
  std::string thread_id;
  std::string url;

  static constexpr auto fields = json::fields("threadId", &ChatDesktop::thread_id, "url", &ChatDesktop::url);
};

// Every turn ends with exactly one of the next two.
inline constexpr std::string_view done_event = "chat://done";
struct ChatDone {
  std::string thread_id;
  // Of the stored reply.
  std::string message_id;

  static constexpr auto fields =
      json::fields("threadId", &ChatDone::thread_id, "messageId", &ChatDone::message_id);
};

inline constexpr std::string_view error_event = "chat://error";
struct ChatError {
  std::string thread_id;
  std::string message;

  static constexpr auto fields =
      json::fields("threadId", &ChatError::thread_id, "message", &ChatError::message);
};

}  // namespace tavix::chat
