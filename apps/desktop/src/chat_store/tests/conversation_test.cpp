/*
 * Tests bots, threads, messages, routines, usage and the search index against a real store in a
 * temporary folder. Each test starts with one bot and one empty thread. States that the store's
 * operations don't produce, such as a damaged column, a refused write or a message left unindexed,
 * are set up in plain SQL. The index runs behind the messages: new ones wait in messages_unindexed
 * until index_new_messages, the opening of the store or its own thread takes them up, so a test
 * brings that about or waits for it before it expects a word in the index.
 */
#include <tavix/base/uuid.h>
#include <tavix/sql/database.h>

#include "chat_store/bots.h"
#include "chat_store/messages.h"
#include "chat_store/routines.h"
#include "chat_store/settings.h"
#include "chat_store/testing/store_fixture.h"
#include "chat_store/threads.h"
#include "chat_store/usage.h"

namespace tavix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using enum MessageRole;

class Conversation : public StoreFixture {
 protected:
  // Whether the search index holds the words of every message and nothing more, as if written anew.
  bool index_is_whole() {
    // FTS5 takes commands as inserts into the table's own column. This one fails when the index is
    // inconsistent, so an error is the answer "no". The rank of 1 has it compared with the stored
    // text too, not just checked for its own structure.
    return store->database()
        .execute("INSERT INTO messages_fts (messages_fts, rank) VALUES ('integrity-check', 1)")
        .has_value();
  }

  // Asks the index alone, unlike search(), so it shows whether a message was indexed yet. The word
  // goes into the SQL as it is and must hold no quotes.
  std::int64_t found(std::string_view word) {
    return count(fmt::format("messages_fts WHERE messages_fts MATCH '{}'", word));
  }

  // As a kill leaves a message stored just before it: in the queue of the index, which no one has woken.
  std::string store_unindexed(std::string_view content) {
    const auto id = Uuid::random().to_string();
    must(store->database().execute(
        "INSERT INTO messages (id, thread_id, role, content, created_at) VALUES (?, ?, 'assistant', ?, ?)",
        id, thread.id, content, store->now()));
    return id;
  }

  // Set in this order, after the base class has opened the store: the thread needs the bot's id.
  Bot bot = must(store->bots().create_bot({.name = "Ada", .setup = {"Analyst", "Count", "None"}}));
  Thread thread = must(store->threads().create_thread(bot.id, ""));
};

auto says(const std::string& content) {
  return Field(&Message::content, content);
}

TEST_F(Conversation, ABotReadsBackAndSurvivesDamagedColumns) {
  EXPECT_EQ(json::write(must(store->bots().get_bot(bot.id))), json::write(bot));
  EXPECT_EQ(json::write(bot.sandbox),
            R"({"grants":[],"provider":"","e2b":{"sandboxId":"","domain":""},"vm":""})");
  EXPECT_TRUE(bot.created_at.ends_with("+00:00"));
  EXPECT_EQ(error_of(store->bots().get_bot("x")), "bot not found: x");
  EXPECT_EQ(error_of(store->threads().get_thread("x")), "thread not found: x");

  // Three kinds of damage: 'x' is no JSON, '7' is JSON but no object, and '{}' lacks the fields of
  // a profile. The first two are read as default values, the third as no profile, and the bot is
  // listed all the same.
  execute("UPDATE bots SET setup = 'x', sandbox = '7', professional_profile = '{}'");
  const auto damaged = must(store->bots().list_bots()).at(0);
  EXPECT_EQ(damaged.setup, BotSetup());
  EXPECT_EQ(damaged.sandbox, BotSandbox());
  EXPECT_FALSE(damaged.professional_profile);
}

TEST_F(Conversation, ABotWithoutAModelUsesTheDefault) {
  // A default of blanks counts as none.
  must(store->settings().set_setting(setting::model_default, " "));
  EXPECT_EQ(error_of(store->bots().model_for_bot(bot)),
            "no model configured; set a default model in settings");
  must(store->settings().set_setting(setting::model_default, "small"));
  EXPECT_EQ(must(store->bots().model_for_bot(bot)), "small");
  // Changed in this copy only and not stored: model_for_bot goes by the bot it is handed.
  bot.model = "large";
  EXPECT_EQ(must(store->bots().model_for_bot(bot)), "large");
}

TEST_F(Conversation, NamingAVmLeavesTheGrantsAsTheyAreStored) {
  auto bots = store->bots();
  must(bots.update_bot_sandbox(bot.id, [](BotSandbox& sandbox) { sandbox.grants = {{"/notes", "ro"}}; }));
  // The callback gets the sandbox as stored, so a change to one field keeps the others. Were it
  // handed an empty one, the grant from the line before would be lost.
  must(bots.update_bot_sandbox(bot.id, [](BotSandbox& sandbox) { sandbox.vm = "vm-b"; }));
  EXPECT_THAT(must(bots.get_bot(bot.id)).sandbox.grants, ElementsAre(GrantView{"/notes", "ro"}));
  EXPECT_EQ(error_of(bots.update_bot_sandbox("x", [](BotSandbox&) {})), "bot not found: x");

  // vm-b is now named by the bot and by a thread, yet it is expected once, and the names come
  // sorted.
  for (const auto* name : {"vm-b", "vm-a"}) {
    must(store->threads().set_thread_vm_ref(must(store->threads().create_thread(bot.id, "")).id, name));
  }
  EXPECT_THAT(must(bots.referenced_vm_names()), ElementsAre("vm-a", "vm-b"));

  // A name that is missed would have its VM pruned.
  execute(R"(UPDATE bots SET sandbox = '{"provider":"cloud","vm":"vm-c"}')");
  // vm-a and vm-b are still named by the threads; vm-c is found though its sandbox has no grants
  // and no e2b entry.
  EXPECT_THAT(must(bots.referenced_vm_names()), ElementsAre("vm-a", "vm-b", "vm-c"));
  // Unlike list_bots, which reads a damaged sandbox as the default, this has to fail: a default
  // would hide the name that can't be read. The first value is no object, the second has a number
  // for a name.
  for (const auto* damaged : {"7", R"({"vm":1})"}) {
    execute(fmt::format("UPDATE bots SET sandbox = '{}'", damaged));
    EXPECT_EQ(error_of(bots.referenced_vm_names()), "the VM names of the bots could not be read");
  }
}

TEST_F(Conversation, OnlyThePersonsMessagesTitleAThreadAndClearItsOutcome) {
  auto threads = store->threads();
  auto messages = store->messages();
  const auto newer = must(threads.create_thread(bot.id, "Newer"));
  must(threads.set_thread_outcome(thread.id, ThreadOutcome::Failed));

  // A tool line doesn't move the thread to the top of the list, while the reply after it does.
  // Neither clears the failed outcome.
  must(messages.append_events(thread.id, std::array{ActivityLine{MessageKind::Tool, "Ran a tool"}}));
  EXPECT_EQ(must(threads.list_threads(bot.id)).at(0).id, newer.id);
  must(messages.append_message(thread.id, Assistant, "Hello"));
  EXPECT_EQ(must(threads.list_threads(bot.id)).at(0).id, thread.id);
  EXPECT_EQ(must(threads.thread_outcomes(bot.id)).at(thread.id), ThreadOutcome::Failed);

  // Without its leading blank the text is 47 letters and two é. The title keeps 48 characters,
  // which are 49 bytes since é takes two, and so ends on a whole é.
  must(messages.append_message(thread.id, User, " " + std::string(47, 'a') + "éé"));
  // A second message of the person's moves updated_at but leaves the title from the first.
  const auto last = must(messages.append_message(thread.id, User, "Again"));
  EXPECT_EQ(must(threads.get_thread(thread.id)).title, std::string(47, 'a') + "é");
  EXPECT_EQ(must(threads.get_thread(thread.id)).updated_at, last.created_at);
  EXPECT_EQ(must(threads.thread_outcomes(bot.id)).at(thread.id), ThreadOutcome::None);
}

TEST_F(Conversation, EachReadingOfAThreadHasItsOwnLines) {
  auto messages = store->messages();
  const auto question = must(messages.append_message(thread.id, User, "Question"));
  must(messages.append_events(thread.id, std::array{ActivityLine{MessageKind::Approval, "Asked"}}));
  const auto answer = must(messages.append_message(thread.id, Assistant, "Answer"));
  // Both are marked failed, but only the question drops out of recent_chat_lines below;
  // chat_history keeps both. The approval shows up in list_messages alone.
  must(messages.mark_message_failed(question.id));
  must(messages.mark_message_failed(answer.id));

  EXPECT_THAT(must(messages.list_messages(thread.id)),
              ElementsAre(says("Question"), says("Asked"), says("Answer")));
  EXPECT_THAT(must(messages.chat_history(thread.id)), ElementsAre(says("Question"), says("Answer")));
  EXPECT_THAT(must(messages.recent_chat_lines(thread.id)), ElementsAre(Field(&ChatLine::text, "Answer")));
}

TEST_F(Conversation, AMessageIsStoredWithItsFilesOrNotAtAll) {
  // The length is given because the second byte is zero, where a plain C string would end. The
  // FF00 read back below shows that both bytes were stored.
  const std::vector<DecodedAttachment> files = {{"a.png", "image/png", {"\xff\0", 2}},
                                                {"b.txt", "text/plain", "b"}};
  NewMessage message{
      .thread_id = thread.id, .content = "Look", .mobile_command_id = "command", .files = files};
  must(store->messages().insert_message(message));
  // Each row reads as position, name and bytes in hex: 0, a.png, FF00 and then 1, b.txt, 62.
  EXPECT_THAT(column("SELECT position || name || hex(bytes) FROM mission_attachments ORDER BY position"),
              ElementsAre("0a.pngFF00", "1b.txt62"));
  // The same mobile_command_id is refused the second time, so a command that is sent twice stores
  // one message.
  EXPECT_FALSE(store->messages().insert_message(message));

  execute("CREATE TRIGGER refuse BEFORE INSERT ON mission_attachments BEGIN SELECT RAISE(ABORT, 'no'); END");
  // Without this the insert would fail over the repeated id and never reach the trigger.
  message.mobile_command_id.reset();
  EXPECT_FALSE(store->messages().insert_message(message));
  // The trigger refuses only the attachment, so the single row left shows that the message went
  // with it.
  EXPECT_EQ(count("messages"), 1);
}

// The reply outlives its outcome and its usage row, but not in silence.
TEST_F(Conversation, AReplyIsStoredWhenItsOutcomeOrUsageIsRefusedAndTheLossIsLogged) {
  // Each pair is a trigger's condition and the line the log must hold. The first trigger lets
  // other outcomes through and refuses only 'completed'.
  const std::pair<std::string_view, std::string_view> refusals[] = {
      {"BEFORE UPDATE OF last_outcome ON threads WHEN new.last_outcome = 'completed'",
       "the thread's outcome was not stored with the reply"},
      {"BEFORE INSERT ON usage", "the turn's usage was not stored with the reply"},
  };
  for (const auto& [when, logged] : refusals) {
    SCOPED_TRACE(when);
    execute(fmt::format("CREATE TRIGGER refuse {} BEGIN SELECT RAISE(ABORT, 'refused'); END", when));
    ::testing::internal::CaptureStderr();
    const auto reply = store->messages().append_reply("Done", {thread.id, bot.id, "small", 3, 4});
    const auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_THAT(column(fmt::format("SELECT content FROM messages WHERE id = '{}'", reply->id)),
                ElementsAre("Done"));
    EXPECT_THAT(log, AllOf(::testing::HasSubstr(logged), ::testing::HasSubstr("refused")));
    // The next round creates a trigger of the same name, and this refusal must not carry over into
    // it.
    execute("DROP TRIGGER refuse");
    // The index is written on a thread of the store's; let it be done before the next capture.
    ASSERT_TRUE(eventually([&] { return count("messages_unindexed") == 0; }));
  }
  // Each round lost one thing and kept the other: the outcome comes from the second reply, whose
  // usage was refused, and the one usage row from the first.
  EXPECT_THAT(column("SELECT last_outcome FROM threads"), ElementsAre("completed"));
  EXPECT_EQ(count("usage"), 1);
}

TEST_F(Conversation, ARoutineIsFirstDueOneIntervalAfterItsCreation) {
  auto routines = store->routines();
  EXPECT_EQ(error_of(routines.create_routine({.bot_id = "x", .name = "", .prompt = ""})), "bot not found: x");
  // The interval of -5 is raised to one second, so the routine is first due at its creation time
  // plus 1 s, not before it.
  const auto routine = must(routines.create_routine({bot.id, "Digest", "Sum up", "small", -5}));
  EXPECT_EQ(*parse_timestamp(routine.next_run_at) - *parse_timestamp(routine.created_at), 1s);
  EXPECT_EQ(json::write(must(routines.list_routines()).at(0)), json::write(routine));

  // Fractions are written only where there are some: 1 s reads back as 00:00:01 and 1500 ms as
  // 00:00:01.500.
  must(routines.mark_routine_run(routine.id, Timestamp(1s), Timestamp(1500ms)));
  EXPECT_EQ(must(routines.list_routines()).at(0).last_run_at, "1970-01-01T00:00:01+00:00");
  EXPECT_EQ(must(routines.list_routines()).at(0).next_run_at, "1970-01-01T00:00:01.500+00:00");
}

TEST_F(Conversation, TheDashboardShowsEachBotsNewestActivity) {
  must(store->bots().create_bot({.name = "Idle"}));
  const auto other = must(store->threads().create_thread(bot.id, ""));
  must(store->messages().append_events(other.id, std::array{ActivityLine{MessageKind::Tool, "Older"}}));
  must(store->messages().append_events(thread.id, std::array{ActivityLine{MessageKind::Tool, "Newer"}}));
  // The newest message is now in one thread and the newest tool line in the other. The dashboard
  // has to look at both for the same bot: the time is this reply's, the text is "Newer".
  const auto last = must(store->messages().append_message(other.id, Assistant, "Done"));
  must(store->usage().record_usage({thread.id, bot.id, "small", 3, 4}));

  // The idle bot is listed too, with zeros and with neither a time nor a text.
  EXPECT_THAT(must(store->usage().dashboard()),
              ElementsAre(::testing::FieldsAre(bot.id, 2, 1, last.created_at, "Newer"),
                          ::testing::FieldsAre(::testing::_, 0, 0, std::nullopt, std::nullopt)));
}

TEST_F(Conversation, DeletingABotLeavesOnlyItsUsage) {
  // One message is indexed and one still waits when the bot is deleted, so both the index and the
  // queue have something to clear. The single hit below confirms that the second is not indexed
  // yet.
  store_unindexed("marmalade");
  must(store->messages().index_new_messages());
  store_unindexed("more marmalade");
  must(store->routines().create_routine({bot.id, "Digest", "Sum up", "", 60}));
  must(store->usage().record_usage({thread.id, bot.id, "small", 3, 4}));
  EXPECT_EQ(found("marmalade"), 1);

  must(store->bots().delete_bot(bot.id));
  EXPECT_EQ(count("threads") + count("messages") + count("routines"), 0);
  EXPECT_EQ(count("messages_unindexed"), 0);
  // Words left behind by the deleted message would make this fail.
  EXPECT_TRUE(index_is_whole());
  EXPECT_EQ(count("usage"), 1);
}

// A message is stored before its words are indexed; a search finds it all the same.
TEST_F(Conversation, ASearchFindsAMessageWhoseWordsAreNotIndexedYet) {
  const auto id = store_unindexed("The marmalade is set");
  // The word is not in the index, so the hit below is owed to search() itself.
  EXPECT_EQ(found("marmalade"), 0);

  const auto hits = must(store->messages().search("marmalade", 5));
  ASSERT_EQ(hits.size(), 1);
  EXPECT_EQ(hits[0].message_id, id);
  EXPECT_EQ(hits[0].snippet, "The [marmalade] is set");
  EXPECT_TRUE(index_is_whole());
}

TEST_F(Conversation, OpeningTheStoreIndexesWhatWasLeftUnindexed) {
  store_unindexed("The marmalade is set");
  // The index splits words at the dot, so "jam" alone finds this line.
  store_unindexed("Ran jam.stir");
  reopen();
  // Checked without waiting: opening the store has to finish the indexing before it returns.
  EXPECT_EQ(found("marmalade") + found("jam"), 2);
  EXPECT_EQ(count("messages_unindexed"), 0);
  EXPECT_TRUE(index_is_whole());
}

// The store indexes what it stores by itself, soon after.
TEST_F(Conversation, StoredMessagesAreIndexedSoon) {
  must(store->messages().append_reply("The marmalade is set", {thread.id, bot.id, "small"}));
  must(store->messages().append_events(thread.id,
                                       std::array{ActivityLine{MessageKind::Tool, "Ran jam.stir"}}));
  must(store->messages().append_message(thread.id, User, "Thanks"));
  // The work is done on another thread, so the test waits for the queue to empty before it counts.
  EXPECT_TRUE(eventually([&] { return count("messages_unindexed") == 0; }));
  // One hit each from the reply, the tool line and the person's message; "thanks" finds "Thanks",
  // as case doesn't count.
  EXPECT_EQ(found("marmalade") + found("jam") + found("thanks"), 3);
  EXPECT_TRUE(index_is_whole());
}

TEST_F(Conversation, EditsKeepTheIndexInStepWhetherOrNotTheWordsWereIndexedYet) {
  // The two edits need different handling. The words of the first are in the index and must be
  // taken out; those of the second never got there, and taking them out would put the index out of
  // step.
  const auto indexed = store_unindexed("apricot");
  must(store->messages().index_new_messages());
  const auto waiting = store_unindexed("banana");
  for (const auto& [id, word] : {std::pair{indexed, "cherry"}, std::pair{waiting, "damson"}}) {
    must(store->database().execute("UPDATE messages SET content = ? WHERE id = ?", word, id));
  }
  must(store->messages().index_new_messages());
  EXPECT_EQ(found("apricot") + found("banana"), 0);
  EXPECT_EQ(found("cherry") + found("damson"), 2);
  EXPECT_TRUE(index_is_whole());
}

}  // namespace
}  // namespace tavix::test
