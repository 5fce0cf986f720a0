/*
 * Tests what the program keeps for bots as plain files in the data folder: a workspace folder for
 * each bot and one memory file for all. The tests put files there directly, then use commands or
 * scripted tool calls, and look at both the answers and the files left on disk. The workspace
 * tests are about which paths may be reached, including through symbolic and hard links. The
 * memory tests are about whose records are shown or removed, and about changes that must survive a
 * restart or a running turn.
 */
#include <tavix/core/memory.h>

#include "chat_store/bots.h"
#include "fixture.h"

namespace tavix::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

class Workspace : public ChatCommands {
 protected:
  Result<json::Value> read(const std::string& path) {
    return driver.call("chat_workspace_read", {{"botId", bot}, {"path", path}});
  }

  // Built from the driver and the bot of the base class, which are ready before this member is
  // initialised.
  const fs::path folder = driver.data_folder() / "workspaces" / bot;
};

TEST_F(Workspace, ItsFilesAreListedAndRead) {
  EXPECT_EQ(driver.ok("chat_workspace_files", {{"botId", bot}}), json::Array());
  // Listing the files of a bot that has no folder yet gives an empty array and must not create the
  // folder.
  EXPECT_FALSE(exists(folder));
  EXPECT_THAT(error_of(read("a")), StartsWith("filesystem error: "));

  fs::create_directories(folder / "notes");
  write_file(folder / "notes/plan.md", "Première");
  // One byte more than 1 MiB, which is 1'048'576 bytes. The error quotes the size of the file, not
  // the limit.
  write_file(folder / "large", std::string(1'048'577, 'x'));
  write_file(folder / "Binary", "\xFF");
  // Files that cannot be read are listed all the same. Capitals sort before small letters, so
  // "Binary" precedes "large".
  EXPECT_EQ(driver.ok("chat_workspace_files", {{"botId", bot}}),
            json::Array({"Binary", "large", "notes/plan.md"}));

  EXPECT_EQ(must(read("notes/plan.md")), "Première");
  EXPECT_EQ(error_of(read("large")), "file exceeds limit: 1048577 bytes");
  EXPECT_EQ(error_of(read("Binary")), "filesystem error: stream did not contain valid UTF-8");
}

TEST_F(Workspace, NothingOutsideItIsRead) {
  fs::create_directories(folder);
  // The link itself lies inside the workspace and only its target does not, so a check of the
  // path's text alone would let it through.
  fs::create_symlink(driver.data_folder() / "chat.db", folder / "link");
  for (const std::string path : {"../../chat.db", "link", "/etc/passwd"}) {
    EXPECT_EQ(error_of(read(path)), "path escapes workspace: " + path);
  }
  for (const auto* command : {"chat_workspace_files", "chat_workspace_read"}) {
    // With ".." as the bot, "workspaces/.." would be the data folder itself and "chat.db" a plain
    // file in it, so the id has to be refused before any path is looked at.
    EXPECT_EQ(refusal(command, {{"botId", ".."}, {"path", "chat.db"}}), "invalid bot id");
  }
}

// A file whose names all lie in the workspace or a grant is used as any other, as after `ln a.txt b.txt` or
// `cp -al`; a second name of a file outside reads and writes nothing.
TEST_F(Workspace, AHardLinkIsUsedWhereAllItsNamesLie) {
  const auto outside = driver.home() / "outside.txt";
  const auto granted = driver.home() / "granted";
  write_file(outside, "kept secret");
  write_file(folder / "a.txt", "mine");
  write_file(granted / "src/notes.md", "ours");
  fs::create_directories(granted / "copy");
  fs::create_hard_link(folder / "a.txt", folder / "b.txt");
  fs::create_hard_link(granted / "src/notes.md", granted / "copy/notes.md");
  fs::create_hard_link(outside, folder / "copy");
  fs::create_hard_link(outside, granted / "copy.txt");
  // This grant is what makes the second folder a permitted place; the file beside it in the home
  // folder stays outside.
  must(store->bots().update_bot_sandbox(
      bot, [&](BotSandbox& sandbox) { sandbox.grants = {{.path = granted, .access = "rw"}}; }));

  EXPECT_EQ(must(read("b.txt")), "mine");
  EXPECT_EQ(error_of(read("copy")), "hard link to a file outside the workspace: copy");
  // Each path with the text that its read must contain. For the last two that text is the refusal,
  // and it is expected of the write as well.
  const std::pair<std::string, std::string> paths[] = {
      {"b.txt", "mine"},
      {granted / "copy/notes.md", "ours"},
      {"copy", "hard link to a file outside the workspace: copy"},
      {granted / "copy.txt", "hard link to a file outside the workspace: " + (granted / "copy.txt").string()},
  };
  ScriptedReply tools;
  // The read precedes the write of the same path, so it still finds the old content: "mine", not
  // "changed".
  for (const auto& [path, read] : paths) {
    tools.tool_calls.push_back({"filesystem_read_file", json::Object{{"path", path}}});
    tools.tool_calls.push_back(
        {"filesystem_write_file", json::Object{{"path", path}, {"content", "changed"}}});
  }
  model.enqueue(tools);
  model.enqueue(ScriptedReply::saying("Done"));
  ask(thread, "Use the copies");

  // The model's last request carries the results of the tools back to it, in the order of the
  // calls.
  const auto last_request = model.requests().back();
  std::vector<std::string> results;
  for (const auto& message : last_request["messages"].elements()) {
    if (message["role"] == "tool") results.push_back(message["content"].string_or());
  }
  // Four paths with two calls each. The loop below finds its path by position, so results 4 and 5
  // belong to paths[2], "copy".
  ASSERT_EQ(results.size(), 8U);
  for (std::size_t call = 0; call < results.size(); call += 2) {
    const auto& [path, read] = paths[call / 2];
    EXPECT_THAT(results[call], HasSubstr(read)) << path;
    EXPECT_THAT(results[call + 1], HasSubstr(read.starts_with("hard link") ? read : "bytes_written")) << path;
  }
  // The write went to b.txt and is read back as a.txt: the shared file was changed in place, not
  // replaced by a new one under one name.
  EXPECT_EQ(read_file(folder / "a.txt"), "changed");
  EXPECT_EQ(read_file(granted / "src/notes.md"), "changed");
  EXPECT_EQ(read_file(outside), "kept secret");
}

class Memory : public ChatCommands {
 protected:
  // Oldest first, as pairs of a bot and a text.
  void start_with(const std::vector<std::pair<std::string, std::string>>& remembered) {
    // Builds the complete file and writes it in one go, so earlier records do not remain.
    core::MemoryFile content;
    for (const auto& [owner, text] : remembered) {
      content.records.push_back(
          core::MemoryRecord::create(must(Uuid::parse(owner)), text, store->clock().now()));
    }
    write_file(file, json::write(content));
  }

  json::Array listed(std::string_view member) { return column(driver.ok("chat_memory_list"), member); }

  const fs::path file = driver.data_folder() / "memory.json";
};

TEST_F(Memory, IsListedAcrossBotsAndRemovedByRecordOrByBot) {
  const auto other = new_bot("Grace");
  const auto removed = new_id();
  start_with({{bot, "first"}, {other, "second"}, {removed, "left over"}, {bot, "third"}, {other, "fourth"}});
  // Newest first, and without "left over", whose owner is not among the bots, although the record
  // is in the file.
  EXPECT_THAT(listed("content"), ElementsAre("fourth", "third", "second", "first"));

  const json::Object newest{{"id", listed("id").front()}};
  EXPECT_EQ(driver.ok("chat_memory_remove", newest), true);
  EXPECT_EQ(driver.ok("chat_memory_remove", newest), false);
  // "fourth" is gone by now, which leaves "first" and "third" of this bot. The record of the
  // unknown bot is not listed but can still be cleared.
  EXPECT_EQ(driver.ok("chat_memory_clear", {{"botId", bot}}), 2);
  EXPECT_EQ(driver.ok("chat_memory_clear", {{"botId", removed}}), 1);
  EXPECT_EQ(refusal("chat_memory_remove", {{"id", "x"}}), "invalid memory id");
  EXPECT_EQ(refusal("chat_memory_clear", {{"botId", "x"}}), "invalid bot id");

  // After a restart the list can come only from what was saved: "second" alone is left.
  driver.restart();
  EXPECT_THAT(listed("botId"), ElementsAre(other));
}

TEST_F(Memory, ARunningTurnDoesNotBringBackWhatWasCleared) {
  start_with({{bot, "stale"}});
  auto remembering = ScriptedReply::calling("memory_remember", json::Object{{"content", "fresh"}});
  // The held reply keeps the turn open at a known point, before its tool call has added anything.
  remembering.hold = std::make_shared<Hold>();
  model.enqueue(remembering);
  model.enqueue(ScriptedReply::saying("Noted."));

  send(thread, "Remember this");
  remembering.hold->wait_until_reached();
  // The turn began while "stale" was still there. If it later saved a copy of the memory taken at
  // its start, "stale" would be back in the file beside "fresh".
  EXPECT_EQ(driver.ok("chat_memory_clear", {{"botId", bot}}), 1);
  remembering.hold->release();
  next_event("chat://done", thread);

  driver.restart();
  EXPECT_THAT(listed("content"), ElementsAre("fresh"));
}

TEST_F(Memory, ADamagedFileIsReportedAndLeftAlone) {
  write_file(file, "{");
  for (const auto* command : {"chat_memory_list", "chat_memory_remove", "chat_memory_clear"}) {
    // The id "x" is malformed as well, yet the damaged store is what gets reported, so the file is
    // read before the id is judged.
    EXPECT_THAT(refusal(command, {{"id", "x"}, {"botId", bot}}), StartsWith("invalid memory store: "));
  }
  // Still the single byte "{": no command replaced the damaged file with an empty store.
  EXPECT_EQ(file_size(file), 1);
}

}  // namespace
}  // namespace tavix::test
