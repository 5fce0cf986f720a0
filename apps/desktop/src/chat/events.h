// What the window, and a paired phone, hear of a turn.
#pragma once

#include <string>
#include <string_view>

#include "chat_store/messages.h"
#include "ipc/event_bus.h"

namespace tavix::chat {

// One piece of the reply, as the model streamed it.
struct ChatDelta {
  std::string thread_id;
  std::string text;

  static constexpr auto fields = json::fields("threadId", &ChatDelta::thread_id, "text", &ChatDelta::text);
};
inline const ipc::Event<ChatDelta> delta_event{"chat://delta"};

// Carries a Message that is already stored.
inline const ipc::Event<Message> activity_event{"chat://activity"};

// The live view of the thread's local VM is ready.
struct ChatDesktop {
  std::string thread_id;
  std::string url;

  static constexpr auto fields = json::fields("threadId", &ChatDesktop::thread_id, "url", &ChatDesktop::url);
};
inline const ipc::Event<ChatDesktop> desktop_event{"chat://desktop"};

// Every turn ends with exactly one of the next two.
struct ChatDone {
  std::string thread_id;
  // Of the stored reply.
  std::string message_id;

  static constexpr auto fields =
      json::fields("threadId", &ChatDone::thread_id, "messageId", &ChatDone::message_id);
};
inline const ipc::Event<ChatDone> done_event{"chat://done"};

struct ChatError {
  std::string thread_id;
  std::string message;

  static constexpr auto fields =
      json::fields("threadId", &ChatError::thread_id, "message", &ChatError::message);
};
inline const ipc::Event<ChatError> error_event{"chat://error"};

}  // namespace tavix::chat
