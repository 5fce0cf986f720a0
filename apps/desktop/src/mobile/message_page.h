#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_store/messages.h"

namespace tavix::mobile {

struct MessagePage {
  // Oldest first, without their payloads.
  std::vector<Message> messages;
  // The cursor for the page before this one, if there is one.
  std::optional<std::string> next;

  static constexpr auto fields = json::fields("messages", &MessagePage::messages, "next", &MessagePage::next);
};

// The newest messages that fit into one reply, of those older than the message `before`.
Result<MessagePage> read_message_page(ChatStore& store, std::string_view thread_id,
                                      std::optional<std::string_view> before);

}  // namespace tavix::mobile
