// Cancelling a turn ends it at once, whatever it waits for, and so does removing its agent.
#include <tavix/sql/database.h>
#include <tavix/testing/processes.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;

class Stop : public testing::Test, protected ChatDriver {
 protected:
  // The ids that a command wrote into these files of the workspace, once they are all there.
  std::vector<std::string> written_ids(const std::vector<std::string>& names) {
    std::vector<std::string> ids;
    for (const auto& name : names) {
      const auto file = driver.data_folder() / "workspaces" / bot / name;
      EXPECT_TRUE(eventually([&] { return std::filesystem::exists(file); })) << name;
      ids.emplace_back(text::trim(read_file(file)));
    }
    return ids;
  }

  // One "chat://error" for the turn, after which the thread takes a new message at once.
  void expect_ended_once(const std::string& thread) {
    model.enqueue(ScriptedReply::saying("Again."));
    ask(thread, "Again");
    std::size_t errors = 0;
    for (const auto& error : driver.payloads("chat://error")) errors += error["threadId"] == thread ? 1 : 0;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(lines(thread).at(1), "Mission cancelled (failed)");
  }

  // A turn in a new thread of the bot, whose reply streams on until it is stopped.
  std::string start_talking(const std::string& bot_id, const std::shared_ptr<Trickle>& trickle) {
    model.enqueue({.chunks = {"Once"}, .trickle = trickle});
    const auto thread = new_thread(bot_id);
    send(thread, "Talk");
    trickle->wait_until_flowing();
    return thread;
  }

  const std::string bot = new_bot();
};

TEST_F(Stop, EndsAStreamingReplyAndClosesItsTransfer) {
  const auto trickle = std::make_shared<Trickle>();
  const auto thread = start_talking(bot, trickle);
  EXPECT_LT(cancel_turn(thread), 1s);
  trickle->wait_until_client_left();
  expect_ended_once(thread);
}

TEST_F(Stop, EndsACommandWithAllThatItStarted) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases{
      {"sleep", "echo $$ > pid.tmp; mv pid.tmp pid; exec sleep 600", {"pid"}},
      {"background and wait",
       "sleep 600 & echo $! > child.tmp; mv child.tmp child; echo $$ > pid.tmp; mv pid.tmp pid; wait",
       {"pid", "child"}},
  };
  for (const auto& [name, script, files] : cases) {
    SCOPED_TRACE(name);
    for (const auto& file : files) std::filesystem::remove(driver.data_folder() / "workspaces" / bot / file);
    model.enqueue(
        ScriptedReply::calling("computer_run", Object{{"program", "sh"}, {"args", Array{"-c", script}}}));
    const auto thread = new_thread(bot);
    send(thread, "Run");
    const auto ids = written_ids(files);

    EXPECT_LT(cancel_turn(thread), 1s);
    EXPECT_TRUE(eventually([&] { return std::ranges::none_of(ids, is_running); }, 1s));
    expect_ended_once(thread);
  }
}

TEST_F(Stop, RemovingAnAgentOrItsTeamEndsItsTurnFirst) {
  const auto member = driver.ok("team_install", {{"id", "marketing"}})["members"].at(0)["botId"].string_or();
  struct Case {
    std::string bot;
    const char* command;
    Object arguments;
  };
  const std::vector<Case> cases{{bot, "chat_bot_remove", {{"botId", bot}}},
                                {member, "team_remove", {{"id", "marketing"}}}};
  for (const auto& [removed, command, arguments] : cases) {
    SCOPED_TRACE(command);
    const auto trickle = std::make_shared<Trickle>();
    const auto thread = start_talking(removed, trickle);

    const auto start = std::chrono::steady_clock::now();
    driver.ok(command, arguments);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    trickle->wait_until_client_left();
    const auto count = [&](const char* sql) {
      return must(store->database().query_one<std::int64_t>(sql, thread));
    };
    EXPECT_EQ(count("SELECT count(*) FROM threads WHERE id = ?"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM messages WHERE thread_id = ?"), 0);
    EXPECT_THAT(error_of(driver.call("chat_send", {{"threadId", thread}, {"content", "Again"}})),
                testing::Not(testing::IsEmpty()));
  }
}

}  // namespace
}  // namespace tavix::test
