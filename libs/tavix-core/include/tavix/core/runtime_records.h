// Agents, their tasks and finished runs, as agent-state.json and the agent commands hold them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tavix/json/record.h>

namespace tavix::core {

// Describes, as plain records, the agents and tasks that are alive, the runs that have ended and
// the request that starts a run. Each record pairs its members with JSON keys in a `fields` table,
// and each status enum pairs its values with strings in an `enum_names` overload. Tasks point to
// their agent by id alone, and a snapshot puts both into flat lists that the persisted state holds
// beside the history. Nothing here checks those links or the order of statuses.
enum class TaskStatus { Queued, Running, WaitingApproval, Completed, Failed, Cancelled };
// The unnamed parameter only selects the overload by its type; its value is never read. A new
// status needs a pair here as well as its enumerator.
constexpr auto enum_names(TaskStatus) {
  using enum TaskStatus;
  return names<TaskStatus>({{Queued, "Queued"},
                            {Running, "Running"},
                            {WaitingApproval, "WaitingApproval"},
                            {Completed, "Completed"},
                            {Failed, "Failed"},
                            {Cancelled, "Cancelled"}});
}

enum class AgentStatus { Idle, Running, WaitingApproval, Paused, Failed };
// `Running`, `WaitingApproval` and `Failed` exist in both status enums. The `using enum` stays
// inside each function, so the equal names do not clash.
constexpr auto enum_names(AgentStatus) {
  using enum AgentStatus;
  return names<AgentStatus>({{Idle, "Idle"},
                             {Running, "Running"},
                             {WaitingApproval, "WaitingApproval"},
                             {Paused, "Paused"},
                             {Failed, "Failed"}});
}

struct Task {
  Uuid id;
  // Refers to `Agent::id`; the record itself does not ensure that such an agent exists.
  Uuid agent_id;
  std::string instruction;
  TaskStatus status = TaskStatus::Queued;
  Timestamp created_at;
  Timestamp updated_at;

  // Queued, with a fresh id.
  static Task create(Uuid agent_id, std::string instruction, Timestamp now);

  // The key is a string separate from the member's name, so renaming a member leaves the JSON as
  // it was, while changing a string changes the stored format.
  static constexpr auto fields = json::fields("id", &Task::id,                    //
                                              "agent_id", &Task::agent_id,        //
                                              "instruction", &Task::instruction,  //
                                              "status", &Task::status,            //
                                              "created_at", &Task::created_at,    //
                                              "updated_at", &Task::updated_at);
};

struct Agent {
  Uuid id;
  std::string name;
  AgentStatus status = AgentStatus::Idle;

  static constexpr auto fields = json::fields("id", &Agent::id,      //
                                              "name", &Agent::name,  //
                                              "status", &Agent::status);
};

struct RuntimeSnapshot {
  std::vector<Agent> agents;
  std::vector<Task> tasks;

  static constexpr auto fields = json::fields("agents", &RuntimeSnapshot::agents,  //
                                              "tasks", &RuntimeSnapshot::tasks);
};

// The summary of one finished run.
struct ExecutionRecord {
  // Text here, whereas `Task::id` is a `Uuid`, so matching a record to its task takes a
  // conversion.
  std::string task_id;
  std::string content;
  std::uint64_t tool_calls = 0;
  // False until set, so a record that was only default-constructed does not pass for a completed
  // run.
  bool completed = false;

  static constexpr auto fields = json::fields("task_id", &ExecutionRecord::task_id,        //
                                              "content", &ExecutionRecord::content,        //
                                              "tool_calls", &ExecutionRecord::tool_calls,  //
                                              "completed", &ExecutionRecord::completed);
};

// The content of agent-state.json.
struct PersistedAgentState {
  // Absent until a run has been recorded.
  std::optional<RuntimeSnapshot> snapshot;
  // Oldest first.
  std::vector<ExecutionRecord> history;

  static constexpr auto fields = json::fields("snapshot", &PersistedAgentState::snapshot,  //
                                              "history", &PersistedAgentState::history);
};

// The argument of the commands agent_execute and agent_start.
struct AgentExecutionRequest {
  std::string model;
  std::string prompt;
  std::optional<std::string> system_prompt;
  // Absent differs from zero: an optional that holds 0.0 is a setting that was given, so test for
  // presence and not for the value.
  std::optional<float> temperature;
  std::optional<std::uint32_t> max_tokens;

  // Two keys are in camel case, unlike their members and the other records here: `system_prompt`
  // is "systemPrompt" and `max_tokens` is "maxTokens". Callers of the commands depend on this
  // spelling.
  static constexpr auto fields = json::fields("model", &AgentExecutionRequest::model,                 //
                                              "prompt", &AgentExecutionRequest::prompt,               //
                                              "systemPrompt", &AgentExecutionRequest::system_prompt,  //
                                              "temperature", &AgentExecutionRequest::temperature,     //
                                              "maxTokens", &AgentExecutionRequest::max_tokens);
};

}  // namespace tavix::core
