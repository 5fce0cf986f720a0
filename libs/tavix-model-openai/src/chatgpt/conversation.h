#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include <tavix/base/mutex.h>
#include <tavix/core/model_client.h>

namespace tavix::model_openai {

// Writes the requests of one conversation with ChatGPT. The server is asked to store nothing, so each reply
// that called tools is kept here, in memory, and sent back as it came: its encrypted reasoning lets the
// model carry on where it stopped. Safe on any thread.
class Conversation {
 public:
  // The JSON body of a Responses call, or why the request is refused. Forgets the replies that the
  // request's history no longer mentions.
  Result<std::string> build_request(const core::ModelRequest& request);

  // Keeps the `output` items of a reply, if it made any `calls`.
  void save(std::span<const core::ToolCall> calls, std::span<const json::Value> output);

 private:
  struct SavedTurn {
    std::vector<std::string> call_ids;
    json::Array items;
  };

  void forget_turns_absent_from(const core::ModelRequest& request) REQUIRES(mutex_);
  const SavedTurn* saved_turn_for(const core::ModelMessage& message) const REQUIRES(mutex_);

  Mutex mutex_;
  std::map<std::string, SavedTurn> turns_ GUARDED_BY(mutex_);  // by the id of their first call
};

}  // namespace tavix::model_openai
