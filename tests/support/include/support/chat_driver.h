#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <tavix/os/credential_store.h>

#include "chat_store/chat_store.h"
#include "support/driver.h"
#include "support/scripted_model.h"

namespace tavix::test {

// A driver whose default model is the scripted one, with the test's own handle on its chat.db for
// arranging and inspecting.
class ChatDriver {
 public:
  explicit ChatDriver(DriverOptions options = {});
  ~ChatDriver();

  // Each gives the new id.
  std::string new_bot(std::string name = "Ada");
  std::string new_thread(const std::string& bot_id);
  // Starts a turn and gives the id of its message.
  std::string send(const std::string& thread_id, const std::string& content);

  // Waits for the thread's next event of that name.
  json::Value next_event(std::string_view name, const std::string& thread_id);
  // A whole turn, which must succeed.
  void ask(const std::string& thread_id, const std::string& content);
  // A whole turn of this one tool call; gives the result as the model read it.
  std::string ask_with_tool(const std::string& thread_id, std::string name, json::Value arguments);
  // Cancels the thread's turn, which must end as cancelled, and gives how long that took.
  std::chrono::nanoseconds cancel_turn(const std::string& thread_id);
  // The names of the thread's events from the `since`-th event on; waits until no turn runs first.
  std::vector<std::string> events_after_turns(const std::string& thread_id, std::size_t since);

  // The text of every line of the thread; that of a failed one ends in " (failed)".
  std::vector<std::string> lines(const std::string& thread_id);

  ScriptedModel model;
  Driver driver;

 private:
  SystemClock clock_;
  std::unique_ptr<os::CredentialStore> credentials_;

 public:
  const std::unique_ptr<ChatStore> store;
};

}  // namespace tavix::test
