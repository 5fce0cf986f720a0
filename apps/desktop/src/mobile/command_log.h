#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chat_store/chat_store.h"
#include "mobile/protocol.h"

namespace tavix::mobile {

struct MobileCommandRecord {
  std::string operation;
  std::string argument_hash;
  // For "start", the thread that was made for it.
  std::optional<std::string> thread_id;
  // Absent until the command has succeeded. A failure is never stored, so a repeat tries again.
  std::optional<std::string> result_json;

  static constexpr auto fields = json::fields("operation", &MobileCommandRecord::operation,         //
                                              "argumentHash", &MobileCommandRecord::argument_hash,  //
                                              "threadId", &MobileCommandRecord::thread_id,          //
                                              "resultJson", &MobileCommandRecord::result_json);
};

// The trace in chat.db of one command that changes something, by which a repeat takes effect only once. It
// borrows its arguments, and its user lets one such command run at a time.
class CommandLog {
 public:
  CommandLog(ChatStore& store, std::string_view device_id, const Command& command)
      : store_(store), device_id_(device_id), command_(command) {}

  // The record of an earlier attempt, or else a new one.
  Result<MobileCommandRecord> reserve();
  Result<> complete(const json::Value& result);

  // A turn stores this with its message, which so survives a crash before complete().
  std::string command_key() const;
  Result<std::optional<std::string>> started_message_id();

 private:
  Result<MobileCommandRecord> insert(std::string argument_hash);

  ChatStore& store_;
  std::string_view device_id_;
  const Command& command_;
};

}  // namespace tavix::mobile
