#include "announcements/mission/director.h"

#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>
#include <tavix/base/wait.h>
#include <tavix/core/executor_hooks.h>

#include "chat_store/secret_cipher.h"
#include "embedded/mission_prompts.h"

namespace tavix::announcements::mission {
namespace {

struct RunningTask {
  std::string plan_id;
  std::string owner_id;
  std::optional<std::string> plan_director_id;
  std::string report;
  core::Checkpoint checkpoint;
  json::Value approved_choices;

  static Result<RunningTask> from_row(sql::Row& row) {
    RunningTask task;
    TRY(row.read(task.plan_id, task.owner_id, task.plan_director_id, task.report, task.checkpoint,
                 task.approved_choices));
    return task;
  }
};

// The first user message that is JSON: the note with the team's wiki, which is prose, may come before it.
Result<json::Value> brief_of(const RunningTask& task) {
  for (const auto& message : task.checkpoint.first) {
    if (message.role != core::Role::User) continue;
    if (auto brief = json::parse(message.content)) return std::move(*brief);
  }
  return fail("Missing approved task");
}

// The lead of the owner's team if it took part in the plan, else who decided the plan, else the goal's owner.
Result<std::string> choose_director(sql::Executor& database, ChatStore& chat, const RunningTask& task,
                                    const json::Value& brief) {
  const auto lead = TRY(chat.teams().lead_of_bot(task.owner_id));
  const auto participating_lead = TRY(stored(database.query_optional<std::string>(
      "SELECT bot_id FROM announcement_recipients "
      "WHERE announcement_id = ? AND bot_id = ? AND delivery = 'delivered'",
      task.plan_id, lead)));
  if (participating_lead) return *participating_lead;
  if (task.plan_director_id) return *task.plan_director_id;
  if (const auto goal_owner = brief["goal"]["ownerId"].as_string()) return std::string(*goal_owner);
  return fail("Missing plan director");
}

// Of a gated tool the Director learns only what kind of operation it is: arguments may hold secrets. The
// call is the one that runs, as the model wrote it, so what the Director is told of it is concealed.
json::Value describe_request(const core::ToolCall& call) {
  const auto& arguments = call.arguments;
  if (call.name == consult_tool) {
    return json::Object{{"question", arguments["question"]}, {"recommendation", arguments["recommendation"]}};
  }
  return json::Object{{"action", arguments["action"].as_string()},
                      {"operation", arguments["tool"].as_string()}};
}

}  // namespace

Result<Director::Answer> Director::consult_director(std::string_view thread_id, const core::ToolCall& call,
                                                    bool scheduled, std::stop_token stop) {
  auto& database = announcements_.database();
  const auto task = TRY(stored(database.query_one<RunningTask>(
      "SELECT t.announcement_id, t.owner_id, c.director_id, c.report, t.checkpoint, t.approved_choices "
      "FROM announcement_tasks t JOIN announcement_coordination c USING (announcement_id) "
      "WHERE t.thread_id = ? AND t.state = 'running'",
      thread_id)));
  const auto brief = TRY(brief_of(task));
  const auto director_id = TRY(choose_director(database, chat_, task, brief));
  const auto engagement = engagements_.engage({director_id});
  if (!engagement) return fail("Director unavailable");
  const auto director = TRY(chat_.bots().get_bot(director_id));

  const json::Value context = json::Object{{"approvedChoices", task.approved_choices},
                                           {"plan", task.report},
                                           {"proposal", describe_request(call)},
                                           {"task", brief},
                                           {"tool", call.name}};
  const auto* const secrets = chat_.secrets().known();
  const auto told = secrets ? secrets->conceal_value(context).dump() : context.dump();
  const auto policy = text::trim_end(mission_prompts().at("director_policy.txt"));
  const LinkedStop asked(std::move(stop), engagement->stop());
  const auto outcome = contributors_.request_contribution(participant_of(chat_, director),
                                                          {policy, told, scheduled}, asked.token());
  if (!outcome || !outcome->contributed() || engagement->stop().stop_requested())
    return fail("Director unavailable");
  auto review = TRY(read_review(outcome->text));
  return Answer{director_id, std::move(review)};
}

}  // namespace tavix::announcements::mission
