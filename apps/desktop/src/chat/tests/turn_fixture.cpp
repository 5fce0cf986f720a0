/*
 * Gives each test a provider with the scripted model, one bot and one untitled thread, and records
 * the names of all events. The helpers fill in what a request leaves out and read results back
 * from the store.
 */
#include "turn_fixture.h"

#include "chat_store/providers.h"

namespace tavix::chat {

TurnFixture::TurnFixture() {
  must(store->providers().save_provider({.name = "Scripted",
                                         .base_url = model.base_url(),
                                         .models = {test::ScriptedModel::model_name},
                                         .fill_default_model = true}));
  bot = must(store->bots().create_bot({.name = "Ada", .setup = {.role = "Writer"}}));
  thread = must(store->threads().create_thread(bot.id, ""));
  events.listen_to_all([this](std::string_view name, std::string_view) {
    // Events can come from worker threads while the test reads the list.
    const MutexLock lock(mutex_);
    event_names_.emplace_back(name);
  });
}

TurnFixture::~TurnFixture() {
  // Running turns use the members of this class, so the workers must be idle before those are
  // destroyed.
  workers.request_stop();
  EXPECT_TRUE(workers.wait_until_idle(test::patience));
}

Result<StartedTurn> TurnFixture::start(TurnRequest request) {
  if (request.thread_id.empty()) request.thread_id = thread.id;
  if (request.content.empty()) request.content = "Hello";
  return turns.start_turn(std::move(request));
}

std::string TurnFixture::failure_of(TurnRequest request) {
  if (run(std::move(request))) return "(no error)";
  // The error is the last message that the failed turn left in the thread.
  return must(store->messages().list_messages(thread.id)).back().content;
}

std::vector<std::string> TurnFixture::event_names() {
  const MutexLock lock(mutex_);
  return event_names_;
}

std::vector<std::string> TurnFixture::messages() {
  // The mark lets a test compare text and failure in one string. Messages of all threads are
  // included, oldest first.
  return column("SELECT content || iif(failed, ' (failed)', '') FROM messages ORDER BY created_at");
}

void TurnFixture::choose_computer(ComputerKind kind) {
  must(store->bots().update_bot_sandbox(bot.id, [&](BotSandbox& sandbox) { sandbox.provider = kind; }));
}

}  // namespace tavix::chat
