/*
 * Drives the whole back end through agent runs against a scripted model that a test fills with
 * replies. agent_execute answers when the run is over and lets tools act unasked; agent_start
 * gives a task id while the run goes on, and the test follows that task by its events and settles
 * its approvals. Results are checked in the answers, in the requests that reached the model and in
 * the files of the driver's data folder. Replies are queued before the step that needs them.
 */
#include <tavix/testing/testing.h>

#include "support/driver.h"
#include "support/scripted_model.h"

namespace tavix {
namespace {

using test::error_of;
using test::ScriptedReply;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

constexpr std::string_view runtime_event = "tavix://runtime-event";

json::Object request() {
  return {{"request", json::Object{{"model", "scripted"}, {"prompt", "Write a note"}}}};
}

ScriptedReply writing_a_note() {
  return ScriptedReply::calling("filesystem_write_file",
                                json::Object{{"path", "note.txt"}, {"content", "hello"}});
}

class AgentRuns : public testing::Test {
 protected:
  json::Value start() { return driver.ok("agent_start", request())["taskId"]; }

  // The task is matched as well as the type, since several runs can share the one stream of
  // events.
  void await_event(const json::Value& task, std::string_view type) {
    driver.next_event(runtime_event, [&](const json::Value& event) {
      return event["type"] == type && event["data"]["task_id"] == task;
    });
  }

  json::Value start_until_it_asks() {
    model.enqueue(writing_a_note());
    const auto task = start();
    await_event(task, "ApprovalRequested");
    // The list of pending approvals may trail the event, so it is polled. Looking at the first
    // entry needs this to be the only task that waits.
    EXPECT_TRUE(test::eventually([&] { return driver.ok("agent_pending_approvals").at(0) == task; }));
    return task;
  }

  json::Value decide(const json::Value& task, bool approved) {
    return driver.ok("agent_approve", {{"taskId", task}, {"approved", approved}});
  }

  // Searches all workspaces, so the caller needs no folder name. The iterator throws when the
  // `workspaces` folder does not exist, and its order is not fixed, which matters with more than
  // one note.
  std::vector<std::string> notes() const {
    std::vector<std::string> contents;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(driver.data_folder() / "workspaces")) {
      if (entry.is_regular_file()) contents.push_back(test::read_file(entry));
    }
    return contents;
  }

  json::Value history() { return driver.ok("agent_state")["history"]; }

  // Declared before the driver, which takes its address when built and is destroyed first.
  test::ScriptedModel model;
  test::Driver driver{
      {.environment = {{"TAVIX_MODEL_BASE_URL", model.base_url()}, {"TAVIX_MODEL_API_KEY", "key"}}}};
};

TEST_F(AgentRuns, ExecuteRunsToolsUnaskedAndRecordsTheRun) {
  EXPECT_EQ(driver.ok("agent_state").dump(), R"({"history":[],"snapshot":null})");
  model.enqueue(writing_a_note());
  model.enqueue(ScriptedReply::calling("computer_run",
                                       json::Object{{"program", "cat"}, {"args", json::Array{"note.txt"}}}));
  model.enqueue(ScriptedReply::saying("Written"));

  const auto result = driver.ok("agent_execute", request());
  EXPECT_EQ(
      result,
      json::Value(json::Object{
          {"taskId", result["taskId"]}, {"content", "Written"}, {"toolCalls", 2}, {"completed", true}}));
  EXPECT_THAT(notes(), ElementsAre("hello"));
  const auto last_request = model.requests().back();
  // This count changes with each tool that is added or removed.
  EXPECT_THAT(last_request["tools"].elements(), SizeIs(40));
  EXPECT_EQ(last_request["messages"].elements().back()["content"],
            R"({"exit_code":0,"stderr":"","stdout":"hello","truncated":false})");

  // After a restart the run can only come from what was saved.
  driver.restart();
  const auto state = driver.ok("agent_state");
  EXPECT_EQ(state["history"].at(0)["task_id"], result["taskId"]);
  EXPECT_EQ(state["snapshot"]["tasks"].at(0)["status"], "Completed");
}

TEST_F(AgentRuns, StartAsksBeforeAToolActs) {
  // The refusal must end this run, so no further reply is queued for it.
  const auto refused = start_until_it_asks();
  EXPECT_EQ(decide(refused, false), true);
  await_event(refused, "TaskFailed");
  EXPECT_THAT(notes(), IsEmpty());

  const auto allowed = start_until_it_asks();
  model.enqueue(ScriptedReply::saying("Written"));
  EXPECT_EQ(decide(allowed, true), true);
  await_event(allowed, "TaskCompleted");
  EXPECT_THAT(notes(), ElementsAre("hello"));
  EXPECT_TRUE(test::eventually([&] { return history().at(0)["task_id"] == allowed; }));

  // The approval is already settled, so a second decision finds nothing and gives false; an id
  // that cannot be read is an error instead.
  EXPECT_EQ(decide(allowed, true), false);
  EXPECT_THAT(error_of(driver.call("agent_approve", {{"taskId", "x"}, {"approved", true}})),
              StartsWith("invalid task id: "));
  EXPECT_EQ(std::ranges::count(driver.payloads(runtime_event), "TaskFailed",
                               [](const json::Value& event) { return event["type"].string_or(); }),
            1);
}

TEST_F(AgentRuns, KeepNoKeyThatTheProviderRepeats) {
  const std::string key = "env-key-4d2c91a7";
  driver.options.environment["TAVIX_MODEL_API_KEY"] = key;
  driver.restart();
  // The key is split between two chunks, so replacing it chunk by chunk would miss it.
  model.enqueue({.chunks = {"Your key is env-key", "-4d2c91a7."}});
  // A variable of the program's own environment, known as such from the start.
  EXPECT_EQ(driver.ok("agent_execute", request())["content"], "Your key is ${TAVIX_MODEL_API_KEY}.");
  model.enqueue({.chunks = {"no such key: " + key}, .status = 401});
  EXPECT_THAT(error_of(driver.call("agent_execute", request())),
              testing::EndsWith("no such key: ${TAVIX_MODEL_API_KEY}"));
  driver.quit();
  EXPECT_THAT(driver.traces(), Not(HasSubstr(key)));
}

TEST_F(AgentRuns, ARunThatCannotGoOnFailsItsTask) {
  model.enqueue({.chunks = {"refused"}, .status = 401});
  await_event(start(), "TaskFailed");

  driver.options.environment.erase("TAVIX_MODEL_API_KEY");
  driver.restart();
  await_event(start(), "TaskFailed");
  EXPECT_EQ(error_of(driver.call("agent_execute", request())),
            "invalid provider response: TAVIX_MODEL_API_KEY is not set");
  // Only the first run reached the model; without a key the other two fail before any request.
  EXPECT_THAT(model.requests(), SizeIs(1));
  EXPECT_EQ(history().dump(), "[]");
}

TEST_F(AgentRuns, QuittingWaitsForNeitherAnApprovalNorTheModel) {
  start_until_it_asks();
  const auto hold = std::make_shared<test::Hold>();
  model.enqueue({.chunks = {"Thinking"}, .hold = hold});
  start();
  // Without this wait the restart could come before the run has reached the model, and the test
  // would not cover a pending reply.
  hold->wait_until_reached();

  driver.restart();
  EXPECT_THAT(notes(), IsEmpty());
  EXPECT_EQ(history().dump(), "[]");
}

TEST_F(AgentRuns, RunsSideBySideAreAllRememberedAndTheNewestHundredRecorded) {
  const json::Value old_run =
      json::Object{{"task_id", "old"}, {"content", ""}, {"tool_calls", 0}, {"completed", true}};
  // 95 old and 20 new runs make 115; the newest 100 are kept, so 15 old ones go and 80 stay.
  test::write_file(driver.data_folder() / "agent-state.json",
                   json::Value(json::Object{{"history", json::Array(95, old_run)}}).dump());
  model.answer_by([](const json::Value&) { return ScriptedReply::saying("Done"); });

  std::vector<std::int64_t> calls;
  // All calls are sent before the first is awaited, so that the runs can overlap.
  for (int index = 0; index < 20; ++index) calls.push_back(driver.send("agent_execute", request()));
  for (const auto call : calls) test::must(driver.await(call));

  const auto runs = history();
  EXPECT_THAT(runs.elements(), SizeIs(100));
  EXPECT_EQ(std::ranges::count(runs.elements(), old_run), 80);
  const auto memory = test::parse_json(test::read_file(driver.data_folder() / "memory.json"));
  EXPECT_THAT(memory["records"].elements(), SizeIs(20));
}

TEST_F(AgentRuns, ADamagedStateFileIsReportedAndKept) {
  const auto file = driver.data_folder() / "agent-state.json";
  test::write_file(file, "{");
  model.enqueue(ScriptedReply::saying("Done"));

  // The run succeeds though it cannot be added to the history, and the damaged file is left as it
  // was.
  EXPECT_EQ(driver.ok("agent_execute", request())["content"], "Done");
  EXPECT_THAT(error_of(driver.call("agent_state")), StartsWith("invalid agent state: "));
  EXPECT_EQ(test::read_file(file), "{");
}

}  // namespace
}  // namespace tavix
