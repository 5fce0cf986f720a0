/*
 * Runs chat turns in the driver process against a scripted model, and uses a second handle on the
 * same chat.db to create bots and threads and to read messages back. Turns are started by driver
 * commands and followed through their events, picked out by thread id. Replies must be queued on
 * the model before the message that needs them is sent.
 */
#include "support/chat_driver.h"

#include <thread>

#include <tavix/testing/testing.h>

#include "chat_store/bots.h"
#include "chat_store/messages.h"
#include "chat_store/providers.h"
#include "chat_store/threads.h"

namespace tavix::test {

// Members are initialised in the order the class declares them, so driver must come before
// credentials_ and store, which use its paths, and credentials_ before store.
ChatDriver::ChatDriver(DriverOptions options)
    : driver(std::move(options)),
      credentials_(os::open_credential_file(driver.credential_file())),
      store(must(ChatStore::open(driver.data_folder() / "chat.db", clock_, *credentials_))) {
  must(store->providers().save_provider({.name = "Scripted",
                                         .base_url = model.base_url(),
                                         .models = {ScriptedModel::model_name},
                                         .fill_default_model = true}));
}

ChatDriver::~ChatDriver() = default;

std::string ChatDriver::new_bot(std::string name) {
  return must(store->bots().create_bot({.name = std::move(name), .setup = {.role = "Assistant"}})).id;
}

std::string ChatDriver::new_thread(const std::string& bot_id) {
  return must(store->threads().create_thread(bot_id, "")).id;
}

std::string ChatDriver::send(const std::string& thread_id, const std::string& content) {
  return driver.ok("chat_send", {{"threadId", thread_id}, {"content", content}})["messageId"].string_or();
}

// Events of other threads are left untaken, so a later call can still wait for them.
json::Value ChatDriver::next_event(std::string_view name, const std::string& thread_id) {
  return driver.next_event(name,
                           [&](const json::Value& payload) { return payload["threadId"] == thread_id; });
}

void ChatDriver::ask(const std::string& thread_id, const std::string& content) {
  send(thread_id, content);
  // Takes the earliest untaken done event of the thread, so those of earlier sends must have been
  // taken already.
  next_event("chat://done", thread_id);
}

std::string ChatDriver::ask_with_tool(const std::string& thread_id, std::string name, json::Value arguments) {
  model.enqueue(ScriptedReply::calling(std::move(name), std::move(arguments)));
  model.enqueue(ScriptedReply::saying("Done"));
  ask(thread_id, "Work");
  // The turn asks the model again after the tool call, so the last request carries the tool's
  // result.
  const auto request = model.requests().back();
  for (const auto& message : request["messages"].elements()) {
    if (message["role"] == "tool") return message["content"].string_or();
  }
  return {};
}

std::chrono::nanoseconds ChatDriver::cancel_turn(const std::string& thread_id) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(driver.ok("chat_thread_cancel", {{"threadId", thread_id}}), true);
  const auto error = next_event("chat://error", thread_id);
  // Read before the message check, so the time covers just the cancel call and the event's
  // arrival.
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error["message"], "Mission cancelled");
  return took;
}

std::vector<std::string> ChatDriver::events_after_turns(const std::string& thread_id, std::size_t since) {
  // Waits until no thread at all has a running turn, not just this one.
  EXPECT_TRUE(eventually([&] { return driver.ok("chat_running_threads").elements().empty(); }));
  // What a turn tells comes right after its end.
  std::this_thread::sleep_for(300ms);
  const auto events = driver.events();
  std::vector<std::string> names;
  // With since at 5 and 8 events, this looks at indexes 5, 6 and 7.
  for (auto event = events.begin() + static_cast<std::ptrdiff_t>(since); event < events.end(); ++event) {
    if (event->payload["threadId"] == thread_id) names.push_back(event->name);
  }
  return names;
}

std::vector<std::string> ChatDriver::lines(const std::string& thread_id) {
  std::vector<std::string> texts;
  for (const auto& message : must(store->messages().list_messages(thread_id))) {
    texts.push_back(message.content + (message.failed ? " (failed)" : ""));
  }
  return texts;
}

}  // namespace tavix::test
