/*
 * Follows events from the runtime, or straight from an EventBus, to the receivers subscribed to
 * it. A receiver gets in order what is sent after it subscribed, and receive comes back empty once
 * the sender is gone and the queue is drained, or when its stop token fires. The first test
 * therefore destroys the runtime before it reads the events.
 */
#include <thread>

#include <tavix/core/runtime.h>
#include <tavix/testing/manual_clock.h>
#include <tavix/testing/testing.h>

namespace tavix::core {
namespace {

using test::error_of;
using test::must;

// Call this only after the sender is destroyed; while more events could still come, the last
// receive would block for good.
std::vector<std::string> read_to_the_end(EventReceiver& receiver) {
  std::vector<std::string> events;
  while (const auto received = receiver.receive()) events.push_back(json::write(received->event));
  return events;
}

TEST(AgentRuntime, AnnouncesEachChangeAndNoFailure) {
  test::ManualClock clock;
  // Held by pointer so that it can be destroyed while the receivers live on.
  auto runtime = std::make_unique<AgentRuntime>(clock);
  const Agent agent{.id = Uuid::random(), .name = "first"};
  const auto task = Task::create(agent.id, "go", clock.now());
  auto receiver = runtime->subscribe();

  // Neither failed call may leave an event, which is why the list expected below begins with
  // AgentCreated.
  EXPECT_EQ(error_of(runtime->create_task(task)), "agent not found: " + agent.id.to_string());
  EXPECT_EQ(error_of(runtime->set_task_status(task.id, TaskStatus::Running)),
            "task not found: " + task.id.to_string());
  runtime->register_agent(agent);
  must(runtime->create_task(task));
  using enum TaskStatus;
  // The runtime accepts Failed even after Completed. WaitingApproval is announced as
  // ApprovalRequested, not as TaskUpdated.
  for (const auto status : {Running, WaitingApproval, Completed, Failed}) {
    must(runtime->set_task_status(task.id, status));
  }
  auto late_receiver = runtime->subscribe();

  const auto snapshot = runtime->snapshot();
  ASSERT_EQ(snapshot.tasks.size(), 1u);
  EXPECT_EQ(snapshot.tasks[0].status, Failed);
  EXPECT_GT(snapshot.tasks[0].updated_at, snapshot.tasks[0].created_at);

  runtime.reset();
  const auto agent_id = fmt::format(R"("agent_id":"{}")", agent.id.to_string());
  const auto task_id = fmt::format(R"("task_id":"{}")", task.id.to_string());
  const auto event = [](std::string_view type, std::string_view data) {
    return fmt::format(R"({{"type":"{}","data":{{{}}}}})", type, data);
  };
  EXPECT_THAT(
      read_to_the_end(receiver),
      testing::ElementsAre(event("AgentCreated", agent_id), event("TaskCreated", task_id + "," + agent_id),
                           event("TaskUpdated", task_id), event("ApprovalRequested", task_id),
                           event("TaskCompleted", task_id),
                           event("TaskFailed", task_id + R"(,"error":"task failed")")));
  EXPECT_THAT(read_to_the_end(late_receiver), testing::IsEmpty());
}

TEST(EventBus, ASlowReceiverLearnsWhatItMissedAndGoesOn) {
  EventBus bus;
  auto receiver = bus.subscribe();
  // Sends three more than fit, numbered from 0. The oldest, 0 to 2, are dropped, so the first
  // receive reports 3 missed together with event 3, and the next one starts again at 0 missed.
  for (std::size_t index = 0; index < EventBus::capacity + 3; ++index) {
    bus.send({EventType::TaskFailed, {.error = std::to_string(index)}});
  }

  const auto first = receiver.receive().value();
  EXPECT_EQ(first.missed, 3u);
  EXPECT_EQ(first.event.data.error, "3");
  const auto second = receiver.receive().value();
  EXPECT_EQ(second.missed, 0u);
  EXPECT_EQ(second.event.data.error, "4");
}

TEST(EventBus, AWaitingReceiverWakesForAnEventAndForAStop) {
  EventBus bus;
  std::atomic<int> received = 0;
  // The capture subscribes on this thread before the new one starts, so no send below can come too
  // early. At the end the destructor requests a stop and joins, and the test would hang if that
  // did not wake the waiting receive.
  const std::jthread reader([&, receiver = bus.subscribe()](std::stop_token stop) mutable {
    while (receiver.receive(stop)) ++received;
  });

  for (int sent = 1; sent <= 2; ++sent) {
    bus.send({});
    EXPECT_TRUE(test::eventually([&] { return received == sent; }));
  }
}

}  // namespace
}  // namespace tavix::core
