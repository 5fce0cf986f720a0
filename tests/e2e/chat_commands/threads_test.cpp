/*
 * Checks the order of threads, the transcript and its export, and the rules for reading a
 * message's attachments. Messages are written straight into the store, and some rows are then
 * altered with SQL, to reach states in which the payload and the stored files disagree. The
 * commands then read those rows through the driver, and an attachment problem of any tested kind
 * ends in the same error text.
 */
#include "chat_store/messages.h"
#include "fixture.h"

namespace tavix::test {
namespace {

using testing::ElementsAre;

constexpr auto unavailable = "Saved attachments are unavailable.";

class Threads : public ChatCommands {
 protected:
  // A message whose payload names `named` files, whatever is stored with it.
  std::string attach(std::size_t named, const std::vector<std::string>& contents,
                     MessageRole role = MessageRole::User) {
    // The payload's entries are counted by `named` and the stored files by `contents`, so the two
    // can differ: attach(2, {"x"}) names two files and stores one.
    const json::Array entries(named, json::Object{{"name", "a.txt"}, {"mimeType", "text/plain"}});
    const auto payload = json::Value(json::Object{{"attachments", entries}}).dump();
    std::vector<DecodedAttachment> files;
    for (const auto& content : contents) files.push_back({"a.txt", "text/plain", content});
    return must(store->messages().insert_message({.thread_id = thread,
                                                  .role = role,
                                                  .content = "Look",
                                                  .payload = payload,
                                                  .files = files}))
        .id;
  }

  // Hands back the unopened result, so a test can take either the value or the error from it.
  Result<json::Value> attachments(const std::string& message_id) {
    return driver.call("chat_message_attachments", {{"threadId", thread}, {"messageId", message_id}});
  }
};

TEST_F(Threads, ANewThreadIsListedFirstUntilAnotherIsWrittenTo) {
  const auto created = driver.ok("chat_thread_create", {{"botId", bot}});
  EXPECT_EQ(created["title"], "");
  EXPECT_EQ(driver.ok("chat_threads_list", {{"botId", bot}}).at(0), created);
  // A thread without a title is exported under the heading "Thread".
  EXPECT_EQ(driver.ok("chat_export", {{"threadId", created["id"]}}), "# Thread\n\n");

  // Writing to the older thread moves it ahead of the newer, still empty one.
  must(store->messages().append_message(thread, MessageRole::User, "Hello"));
  EXPECT_THAT(column(driver.ok("chat_threads_list", {{"botId", bot}}), "id"),
              ElementsAre(thread, created["id"]));
}

TEST_F(Threads, TheTranscriptAndTheExportHoldEveryLineInOrder) {
  auto messages = store->messages();
  must(messages.append_message(thread, MessageRole::User, "Count the files"));
  must(messages.append_events(
      thread, std::array{ActivityLine{.content = "workspace.list", .payload = json::Object()}}));
  must(messages.append_message(thread, MessageRole::Assistant, "None."));

  EXPECT_THAT(column(driver.ok("chat_messages_list", {{"threadId", thread}}), "kind"),
              ElementsAre("chat", "tool", "chat"));
  // The heading is taken from the first user message. A tool line is quoted and ends with one
  // newline, while a chat line is followed by a blank one.
  EXPECT_EQ(driver.ok("chat_export", {{"threadId", thread}}),
            "# Count the files\n\n**You:** Count the files\n\n> workspace.list\n**Assistant:** None.\n\n");

  // The two commands differ for an unknown thread: listing gives an empty array, exporting is an
  // error.
  EXPECT_EQ(driver.ok("chat_messages_list", {{"threadId", "gone"}}), json::Array());
  EXPECT_EQ(refusal("chat_export", {{"threadId", "gone"}}), "thread not found: gone");
}

TEST_F(Threads, AttachmentsComeBackInOrderAsBase64) {
  // The explicit length 2 keeps the leading zero byte, which would otherwise end the string at
  // once. Those raw bytes are encoded on reading, as "AP8=". The second file already holds base64
  // text, and its legacy mark makes it come back as it is instead of being encoded twice.
  const auto message = attach(2, {std::string("\0\xFF", 2), "b2xk"});
  run_sql("UPDATE mission_attachments SET legacy_base64 = 1 WHERE position = 1");
  EXPECT_THAT(column(must(attachments(message)), "contentBase64"), ElementsAre("AP8=", "b2xk"));

  // The message exists, but in another thread, and that is enough to refuse it.
  EXPECT_EQ(refusal("chat_message_attachments", {{"threadId", new_thread(bot)}, {"messageId", message}}),
            unavailable);
  // Now the raw bytes 00 FF are marked as base64 text too, which they are not. One such file makes
  // the whole message unavailable, the good one included.
  run_sql("UPDATE mission_attachments SET legacy_base64 = 1");
  EXPECT_EQ(error_of(attachments(message)), unavailable);
}

TEST_F(Threads, AttachmentsThatDoNotMatchTheirMessageAreUnavailable) {
  const std::vector<std::string> five(5, "x");
  // In turn: no files, fewer stored than named, more stored than named, five of each, an empty
  // file, a message from the assistant, and an unknown id. Five of each agree in number and are
  // still refused, so the count itself has a limit.
  for (const auto& message :
       {attach(0, {}), attach(2, {"x"}), attach(4, five), attach(5, five), attach(1, {""}),
        attach(1, {"x"}, MessageRole::Assistant), std::string("gone")}) {
    EXPECT_EQ(error_of(attachments(message)), unavailable);
  }
}

TEST_F(Threads, AttachmentsAreReadOnlyUpToTheirCap) {
  constexpr int cap = 13'981'028;
  const auto message = attach(2, {"x", "y"});
  // The cap covers the files of a message together, and includes its last byte: cap - 1 and the
  // one byte of "y" make exactly the cap and pass. Two bytes in the second file make cap + 1 and
  // fail, though each file alone is below it.
  run_sql("UPDATE mission_attachments SET bytes = zeroblob(?) WHERE position = 0", cap - 1);
  EXPECT_TRUE(attachments(message));
  run_sql("UPDATE mission_attachments SET bytes = 'yy' WHERE position = 1");
  EXPECT_EQ(error_of(attachments(message)), unavailable);
}

}  // namespace
}  // namespace tavix::test
