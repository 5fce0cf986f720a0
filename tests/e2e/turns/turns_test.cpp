#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/sql/database.h>
#include <tavix/testing/testing.h>

#include "chat_store/messages.h"
#include "chat_store/routines.h"
#include "chat_store/threads.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

const json::Value& last_message(const json::Value& request) {
  return request["messages"].elements().back();
}

Object sample_file(const std::string& name, const std::string& type) {
  const auto bytes = read_file(source_path("apps/desktop/src/chat_attachments/tests/files/" + name));
  return {{"name", name}, {"mimeType", type}, {"contentBase64", encode_base64(bytes)}};
}

class Turns : public testing::Test, protected ChatDriver {
 protected:
  // Starts a turn that stands in the middle of the model's reply until `hold` is released.
  void send_and_hold(ScriptedReply reply) {
    reply.hold = hold;
    model.enqueue(std::move(reply));
    send(thread, "Wait");
    hold->wait_until_reached();
  }

  std::vector<std::string> chat_events() const {
    std::vector<std::string> names;
    for (const auto& event : driver.events()) {
      if (const auto name = text::strip_prefix(event.name, "chat://")) names.emplace_back(*name);
    }
    return names;
  }

  ThreadOutcome outcome() { return must(store->threads().thread_outcomes(bot)).at(thread); }

  // Saves a provider whose key the keyring keeps, and gives what the keyring's file then holds.
  std::string save_keyed_provider(const std::string& name, const std::string& key) {
    driver.ok("chat_provider_save", {{"id", ""},
                                     {"name", name},
                                     {"baseUrl", "https://" + name + ".example/v1"},
                                     {"apiKey", key},
                                     {"models", Array{name}}});
    return read_file(driver.credential_file());
  }

  const std::string bot = new_bot();
  const std::string thread = new_thread(bot);
  const std::shared_ptr<Hold> hold = std::make_shared<Hold>();
};

TEST_F(Turns, AReplyStreamsAndIsStored) {
  model.enqueue({.chunks = {"Good ", "día"}, .hold = hold});
  const auto question_id = send(thread, "Hello");
  EXPECT_EQ(next_event("chat://delta", thread)["text"], "Good ");
  EXPECT_EQ(next_event("chat://delta", thread)["text"], "día");
  hold->release();
  const auto done = next_event("chat://done", thread);

  EXPECT_THAT(lines(thread), ElementsAre("Hello", "Good día"));
  const auto messages = must(store->messages().list_messages(thread));
  EXPECT_EQ(messages.at(0).id, question_id);
  EXPECT_EQ(done["messageId"], messages.at(1).id);
  EXPECT_THAT(model.requests().at(0)["messages"].at(0)["content"].string_or(), HasSubstr("Role: Assistant"));
}

TEST_F(Turns, ALongReplyArrivesWholeAndInOrderHoweverItIsWritten) {
  std::vector<std::string> chunks;
  for (int chunk = 0; chunk < 3'000; ++chunk) chunks.push_back(fmt::format("{} ", chunk));
  for (const auto writes : {test::StreamWrites::AtOnce, test::StreamWrites::EachChunk}) {
    model.write_streams(writes);
    model.enqueue({.chunks = chunks});
    const auto asked = new_thread(bot);
    ask(asked, "Count");

    std::vector<std::string> texts;
    for (const auto& event : driver.events()) {
      if (event.payload["threadId"] != asked) continue;
      if (event.name == "chat://delta") texts.push_back(event.payload["text"].string_or());
      if (event.name == "chat://done") {
        EXPECT_EQ(texts.size(), chunks.size());
      }
    }
    EXPECT_EQ(texts, chunks);
    EXPECT_EQ(lines(asked).back(), text::join(chunks, ""));
  }
}

// A long reply written at once is read long before its deltas are all out. A Stop ends the turn there, as it
// would during a read, and no delta follows it. The hold keeps the reply from ending on its own.
TEST_F(Turns, AStopEndsALongReplyThatIsAlreadyRead) {
  model.write_streams(test::StreamWrites::AtOnce);
  const std::vector<std::string> chunks(200'000, "word ");
  send_and_hold({.chunks = chunks});
  next_event("chat://delta", thread);
  cancel_turn(thread);
  hold->release();

  std::size_t deltas = 0;
  std::vector<std::string> after_deltas;
  for (const auto& event : driver.events()) {
    if (event.payload["threadId"] != thread) continue;
    if (event.name == "chat://delta" && after_deltas.empty())
      ++deltas;
    else if (const auto name = text::strip_prefix(event.name, "chat://"))
      after_deltas.emplace_back(*name);
  }
  EXPECT_LT(deltas, chunks.size());
  EXPECT_THAT(after_deltas, ElementsAre("error"));
  EXPECT_EQ(outcome(), ThreadOutcome::Cancelled);
  EXPECT_THAT(lines(thread), ElementsAre("Wait", "Mission cancelled (failed)"));
}

TEST_F(Turns, AToolWritesAWorkspaceFileAndLeavesItsLine) {
  model.enqueue(
      ScriptedReply::calling("filesystem_write_file", Object{{"path", "a.txt"}, {"content", "text"}}));
  model.enqueue(ScriptedReply::saying("Written"));
  ask(thread, "Write");

  EXPECT_EQ(read_file(driver.data_folder() / "workspaces" / bot / "a.txt"), "text");
  EXPECT_THAT(lines(thread), ElementsAre("Write", "Ran filesystem.write_file", "Written"));
  EXPECT_EQ(parse_json(next_event("chat://activity", thread)["payload"].string_or())["success"], true);
}

// An edit is a read, a change and a write of the whole file: the key that the model saw as its stand-in is
// still in the file afterwards, and goes nowhere else.
TEST(RoundTrips, AnEditKeepsTheKeyThatTheModelSawAsItsStandIn) {
  const std::string key = "sk-proj-Zq81mXw4Lp0vN7tR2s";
  ChatDriver chat;
  // The person connected the model with the key that the project's .env holds too.
  chat.driver.ok("chat_provider_save", {{"id", chat.driver.ok("chat_providers_list").at(0)["id"]},
                                        {"name", "Scripted"},
                                        {"baseUrl", chat.model.base_url()},
                                        {"apiKey", key},
                                        {"models", Array{ScriptedModel::model_name}}});
  const auto bot = chat.new_bot();
  const auto thread = chat.new_thread(bot);
  const auto workspace = chat.driver.data_folder() / "workspaces" / bot;
  std::filesystem::create_directories(workspace);
  write_file(workspace / ".env", "OPENAI_API_KEY=" + key + "\nREGION=eu\n");

  EXPECT_THAT(chat.ask_with_tool(thread, "filesystem_read_file", Object{{"path", ".env"}}),
              AllOf(HasSubstr(R"(OPENAI_API_KEY=***\nREGION=eu\n)"), Not(HasSubstr(key))));
  const std::string edited = "OPENAI_API_KEY=***\nREGION=eu\nSTRIPE_SECRET_KEY=sk_test_1\n";
  chat.ask_with_tool(thread, "filesystem_write_file", Object{{"path", ".env"}, {"content", edited}});
  EXPECT_EQ(read_file(workspace / ".env"),
            "OPENAI_API_KEY=" + key + "\nREGION=eu\nSTRIPE_SECRET_KEY=sk_test_1\n");

  const auto moved =
      chat.ask_with_tool(thread, "filesystem_write_file", Object{{"path", "copy.env"}, {"content", edited}});
  EXPECT_EQ(read_file(workspace / "copy.env"), edited);
  EXPECT_THAT(moved, HasSubstr("This call carried *** and sent it as written"));
}

// With the keyring locked after a restart, the log says that the kept keys are not known yet and the
// program's own secrets are hidden meanwhile; once it opens, the next turn knows the kept ones as well.
TEST_F(Turns, ALockedKeyringLeavesTheProgramsOwnSecretsHiddenUntilItOpens) {
  const std::string kept = "sk-kept-provider-7e21b9c4", own = "ghp_Own7environment0Token";
  const auto keyring = save_keyed_provider("other", kept);
  write_file(driver.credential_file(), "locked");
  driver.options.environment = {{"GITHUB_TOKEN", own}};
  driver.restart();
  const Object printing{{"program", "sh"}, {"args", Array{"-c", "echo " + kept + "; env"}}};
  EXPECT_THAT(ask_with_tool(thread, "computer_run", printing),
              AllOf(HasSubstr("GITHUB_TOKEN=${GITHUB_TOKEN}"), Not(HasSubstr(own))));
  EXPECT_THAT(driver.log(), HasSubstr("the system keyring could not be read"));

  write_file(driver.credential_file(), keyring);
  EXPECT_THAT(ask_with_tool(new_thread(bot), "computer_run", printing),
              AllOf(HasSubstr(R"("stdout":"***)"), Not(HasSubstr(kept)), Not(HasSubstr(own))));
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// Turns whose provider needs no key never ask to unlock the keyring, however many requests they make: the
// log says once that the kept keys are not known yet. They are known at the next request after the keyring
// opens, whether the person logs in or a read that needs the key asks (here, saving one).
TEST_F(Turns, AKeylessTurnNeverAsksToUnlockTheKeyring) {
  const std::string kept = "sk-kept-provider-7e21b9c4", own = "ghp_Own7environment0Token";
  const auto keyring = save_keyed_provider("other", kept);
  const auto prompts = os::Path(driver.credential_file()) += ".unlocks";
  const std::string told = "the system keyring could not be read without asking";
  driver.options.environment = {{"GITHUB_TOKEN", own}};
  const Object printing{{"program", "sh"}, {"args", Array{"-c", "echo " + kept + "; env"}}};

  for (const bool logs_in : {true, false}) {
    write_file(driver.credential_file(), with_every_entry_locked(keyring));
    driver.restart();
    const auto logged_before = count_of(driver.log(), told);
    for (int turn = 0; turn < 3; ++turn) {
      EXPECT_THAT(ask_with_tool(new_thread(bot), "computer_run", printing),
                  AllOf(HasSubstr("GITHUB_TOKEN=${GITHUB_TOKEN}"), Not(HasSubstr(own))));
    }
    EXPECT_FALSE(std::filesystem::exists(prompts)) << logs_in;
    EXPECT_EQ(count_of(driver.log(), told), logged_before + 1) << logs_in;

    if (logs_in) {
      write_file(driver.credential_file(), keyring);
    } else {
      save_keyed_provider("third", "sk-third-5d0c3e81");
      EXPECT_EQ(read_file(prompts), "com.tavix.desktop.chat-store: secrets-key\n");
    }
    EXPECT_THAT(ask_with_tool(new_thread(bot), "computer_run", printing),
                AllOf(HasSubstr(R"("stdout":"***)"), Not(HasSubstr(kept)), Not(HasSubstr(own))))
        << logs_in;
  }
}

TEST_F(Turns, ABusyThreadRefusesASecondSendWhileOthersRun) {
  send_and_hold(ScriptedReply::saying("First"));
  EXPECT_EQ(error_of(driver.call("chat_send", {{"threadId", thread}, {"content", "Again"}})),
            "A turn is already running in this mission.");

  model.enqueue(ScriptedReply::saying("Meanwhile"));
  ask(new_thread(bot), "Other");
  EXPECT_EQ(driver.ok("chat_running_threads"), json::Value(Array{thread}));

  hold->release();
  next_event("chat://done", thread);
  EXPECT_THAT(lines(thread), ElementsAre("Wait", "First"));
}

TEST_F(Turns, EachEndsWithOneFinalEventAndFreesItsThread) {
  model.enqueue({.chunks = {"bad key"}, .status = 401});
  send(thread, "Fail");
  const auto failure = next_event("chat://error", thread)["message"].string_or();
  EXPECT_THAT(failure, HasSubstr("401"));
  EXPECT_EQ(outcome(), ThreadOutcome::Failed);

  send_and_hold(ScriptedReply::calling("filesystem_list_dir", Object()));
  EXPECT_EQ(driver.ok("chat_thread_cancel", {{"threadId", thread}}), true);
  hold->release();
  next_event("chat://error", thread);
  EXPECT_EQ(outcome(), ThreadOutcome::Cancelled);
  EXPECT_EQ(driver.ok("chat_thread_cancel", {{"threadId", thread}}), false);

  model.enqueue(ScriptedReply::saying("Fine"));
  ask(thread, "Succeed");
  EXPECT_EQ(outcome(), ThreadOutcome::Completed);

  driver.quit();
  EXPECT_THAT(chat_events(), ElementsAre("error", "error", "delta", "done"));
  EXPECT_THAT(lines(thread), ElementsAre("Fail", failure + " (failed)", "Wait", "Mission cancelled (failed)",
                                         "Succeed", "Fine"));
}

TEST_F(Turns, FiftyAtOnceLoseNoMemoryAndEachBotRecallsItsOwn) {
  constexpr std::size_t count = 50;
  model.answer_by([this](const json::Value& request) {
    const auto said = last_message(request)["content"].string_or();
    if (!said.starts_with("fact")) return ScriptedReply::saying("Noted");
    auto reply = ScriptedReply::calling("memory_remember", Object{{"content", said}});
    reply.hold = hold;
    return reply;
  });

  std::vector<std::string> threads;
  while (threads.size() < count) threads.push_back(new_thread(bot));
  for (const auto& id : threads) driver.send("chat_send", {{"threadId", id}, {"content", "fact " + id}});
  hold->wait_until_reached(count);
  hold->release();
  for (const auto& id : threads) {
    next_event("chat://done", id);
    EXPECT_THAT(lines(id), ElementsAre("fact " + id, "Ran memory.remember", "Noted"));
  }
  EXPECT_EQ(parse_json(read_file(driver.data_folder() / "memory.json"))["records"].elements().size(), count);

  ask(thread, "Any fact");
  EXPECT_THAT(model.requests().back().dump(), HasSubstr("Relevant memory: fact"));
  ask(new_thread(new_bot("Bob")), "Any fact");
  EXPECT_THAT(model.requests().back().dump(), Not(HasSubstr("Relevant memory")));
}

TEST_F(Turns, ARoutineFiresInANewThread) {
  model.answer_by([](const json::Value&) { return ScriptedReply::saying("All quiet"); });
  must(store->routines().create_routine(
      {.bot_id = bot, .name = "Watch", .prompt = "Look", .interval_seconds = 1}));

  const auto fired =
      must(store->threads().get_thread(driver.next_event("chat://done")["threadId"].string_or()));
  EXPECT_EQ(fired.title, "Watch");
  EXPECT_THAT(lines(fired.id), ElementsAre("Look", "All quiet"));
}

TEST_F(Turns, DocumentsReachTheModelAndRefusedOnesStoreNothing) {
  const auto workbook =
      sample_file("sales.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  const auto send_with = [&](const std::string& pdf) {
    const Array files{workbook, sample_file(pdf, "application/pdf")};
    return driver.call("chat_send", {{"threadId", thread}, {"content", ""}, {"attachments", files}});
  };

  EXPECT_EQ(error_of(send_with("drawing.pdf")), "drawing.pdf: no extractable text in this PDF.");
  EXPECT_THAT(lines(thread), IsEmpty());

  model.enqueue(ScriptedReply::saying("Read"));
  must(send_with("letter.pdf"));
  next_event("chat://done", thread);
  const auto content = last_message(model.requests().at(0))["content"].string_or();
  EXPECT_THAT(content,
              HasSubstr(R"({"name":"sales.xlsx","text":"Sheet: Sales & costs\nR1C1: Café <north>\n)"));
  EXPECT_THAT(content, HasSubstr(R"({"name":"letter.pdf","text":"The café opens on Monday.)"));
}

TEST(UpdateGate, HoldsBackEveryTurnAndAgentRunUntilTheFirstCheckHasAnswered) {
  Hold feed_answer;
  HttpServer feed([&](const ServedRequest&, Responder& responder) {
    feed_answer.stand(responder.stopping());
    responder.send(200, R"({"version":"0.0.1"})");
  });
  ChatDriver chat({.settings = {{"update_feed", feed.url("/latest.json")}, {"update_public_key", "key"}}});
  const auto thread = chat.new_thread(chat.new_bot());
  const Object message{{"threadId", thread}, {"content", "Hello"}};
  feed_answer.wait_until_reached();

  const auto refusal = "Checking for updates. Try again shortly.";
  EXPECT_EQ(error_of(chat.driver.call("chat_send", message)), refusal);
  for (const auto* command : {"agent_start", "agent_execute"}) {
    EXPECT_EQ(error_of(chat.driver.call(command, {{"request", Object{{"model", "m"}, {"prompt", "Hi"}}}})),
              refusal)
        << command;
  }
  EXPECT_THAT(chat.lines(thread), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(chat.driver.data_folder() / "workspaces"));

  feed_answer.release();
  chat.model.enqueue(ScriptedReply::saying("Hi"));
  EXPECT_TRUE(eventually([&] { return chat.driver.call("chat_send", message).has_value(); }));
  chat.next_event("chat://done", thread);
  EXPECT_THAT(chat.lines(thread), ElementsAre("Hello", "Hi"));
}

// A reply's words reach the search index after "chat://done"; a search finds it at once all the same, and
// a kill right after the end loses neither the reply nor its words.
TEST_F(Turns, AReplyIsFoundAtItsEndAndAfterAKill) {
  const auto hits = [&](const char* word) { return driver.ok("chat_search", {{"query", word}}).elements(); };
  model.enqueue(ScriptedReply::saying("The marmalade is set"));
  ask(thread, "Is it set?");
  EXPECT_THAT(hits("marmalade"), SizeIs(1));

  model.enqueue(ScriptedReply::saying("The quince jelly too"));
  ask(thread, "And the jelly?");
  driver.kill();
  driver.restart();
  EXPECT_THAT(lines(thread),
              ElementsAre("Is it set?", "The marmalade is set", "And the jelly?", "The quince jelly too"));
  EXPECT_EQ(must(store->database().query_one<std::int64_t>("SELECT count(*) FROM messages_unindexed")), 0);
  EXPECT_THAT(hits("quince"), SizeIs(1));
}

class InterruptedTurns : public Turns, public testing::WithParamInterface<bool> {};

TEST_P(InterruptedTurns, KeepTheirMessageAndLeaveTheThreadFree) {
  send_and_hold(ScriptedReply::saying("Half a rep"));
  GetParam() ? driver.kill() : driver.quit();
  driver.restart();

  EXPECT_THAT(lines(thread), ElementsAre("Wait"));
  EXPECT_EQ(outcome(), ThreadOutcome::None);
  model.enqueue(ScriptedReply::saying("Back"));
  ask(thread, "Still there?");
}

INSTANTIATE_TEST_SUITE_P(, InterruptedTurns, testing::Bool(),
                         [](const auto& row) { return row.param ? "ByKill" : "ByQuit"; });

}  // namespace
}  // namespace tavix::test
