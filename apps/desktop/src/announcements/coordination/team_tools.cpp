/*
 * Answers a bot's questions about its team and turns its requests for work into plans. The two
 * views share one path that loads the team's workspace and shapes it either as agents or as task
 * cards. A new task passes the update gate, the checks of its text and the check of its owner
 * before anything is inserted, and the plan is then read back for the answer.
 */
#include "announcements/coordination/team_tools.h"

#include <algorithm>

#include <tavix/base/text.h>

#include "announcements/coordination/workspace.h"
#include "announcements/store/submission.h"

namespace tavix::announcements {
namespace {

constexpr std::size_t max_board_cards = 50;
constexpr std::size_t max_title_characters = 160;
constexpr std::size_t max_instructions_bytes = 8192;

// The tasks of those in the workload, of the newest plan first.
json::Value board_of(const TeamWorkspaceView& workspace) {
  // A card needs an owner in the workload, so whoever is removed from the workload beforehand also
  // loses their cards.
  json::Array cards;
  for (const auto& meeting : workspace.meetings) {
    if (!meeting.coordination) continue;
    for (const auto& task : meeting.coordination->tasks) {
      if (std::ranges::count(workspace.workload, task.owner_id, &WorkloadEntry::id) == 0) continue;
      // Reached only when a further matching task turns up: exactly 50 tasks give `truncated`
      // false, the 51st makes it true.
      if (cards.size() == max_board_cards)
        return json::Object{{"tasks", std::move(cards)}, {"truncated", true}};
      cards.push_back(plan_task_entry(meeting.id, task));
    }
  }
  return json::Object{{"tasks", std::move(cards)}, {"truncated", false}};
}

// Trims first, so text of blanks counts as empty. The title is measured in characters and the
// instructions in bytes, so accented letters use up the second limit faster.
Result<PlanTask> requested_task(const NewTaskRequest& request, const std::string& bot_id) {
  const auto title = text::trim(request.title);
  const auto instructions = text::trim(request.instructions);
  if (title.empty() || text::count_characters(title) > max_title_characters || instructions.empty() ||
      instructions.size() > max_instructions_bytes) {
    return fail("Provide a title of up to {} characters and instructions of up to {} bytes.",
                max_title_characters, max_instructions_bytes);
  }
  // A fixed id is enough, as the draft made from it holds this one task. Without an owner the task
  // falls to the bot that asked.
  return PlanTask{.id = "task",
                  .title = std::string(title),
                  .instructions = std::string(instructions),
                  .owner_id = request.owner_id.value_or(bot_id)};
}

// The requester and the owner, who is the same bot or a teammate.
Result<std::vector<Recipient>> task_recipients(ChatStore& chat, const std::string& bot_id,
                                               const std::string& owner_id) {
  TRY(chat.bots().get_bot(bot_id));
  if (owner_id != bot_id) {
    const auto team = TRY(chat.teams().team_of_bot(bot_id));
    const auto owners_team = TRY(chat.teams().team_of_bot(owner_id));
    // The test for no team comes first because two bots without a team would compare as equal, and
    // they are not teammates.
    if (!team || team != owners_team) return fail("Choose yourself or a current teammate from team.status.");
  }

  // A set, so a bot that gives itself a task counts once and one recipient is expected instead of
  // two.
  const IdSet wanted{bot_id, owner_id};
  const auto bots = TRY(load_roster_bots(chat, RosterScope::AllBots));
  std::vector<Recipient> recipients;
  for (const auto& bot : bots) {
    if (wanted.contains(bot.id)) recipients.push_back(agent_ref(bot));
  }
  // Fewer matches than wanted ids means that one of them is not among the loaded bots.
  if (recipients.size() != wanted.size()) return fail("The requester and owner must be registered agents.");
  return recipients;
}

}  // namespace

Result<json::Value> TeamTools::team_tools_job(const std::string& bot_id, std::string_view tool,
                                              const json::Value& arguments) {
  if (tool == "team.status") return team_tool_view(bot_id, /*board=*/false);
  if (tool == "team.board") return team_tool_view(bot_id, /*board=*/true);
  if (tool == "team.create_task") return create_task(bot_id, arguments);
  return fail("Unknown tavix team tool.");
}

Result<json::Value> TeamTools::team_tool_view(const std::string& bot_id, bool board) {
  TRY(chat_.bots().get_bot(bot_id));
  const auto team_id = TRY(chat_.teams().team_of_bot(bot_id));
  // A bot without a team is looked up under the shared id of the independent ones, which brings in
  // the others too, so the workload is narrowed below.
  const WorkspaceQuery query{.view = View::Kanban,
                             .team_id = team_id.value_or(std::string(independent_team_id)),
                             .running_bot_ids = turns_.running_bot_ids(),
                             .outline = true};
  auto workspace = TRY(load_workspace(announcements_, chat_, query));
  // Bots without a team are no team of their own.
  if (!team_id)
    std::erase_if(workspace.workload, [&](const WorkloadEntry& entry) { return entry.id != bot_id; });

  // Must follow the narrowing, since the board is filtered by the workload.
  auto answer = board ? board_of(workspace) : json::Object{{"agents", json::to_value(workspace.workload)}};
  // The bot's own team, empty if it has none, and not the shared id used for the query.
  answer.set("teamId", team_id);
  return answer;
}

Result<json::Value> TeamTools::create_task(const std::string& bot_id, const json::Value& arguments) {
  TRY(update_gate_.require_up_to_date());
  const auto request = TRY(json::from_value<NewTaskRequest>(arguments).context("Invalid task arguments: "));
  // The request id becomes the plan id, so a repeated call meets the plan of the first one.
  const auto plan_id = TRY(parse_announcement_id(request.request_id));
  const auto task = TRY(requested_task(request, bot_id));
  auto recipients = TRY(task_recipients(chat_, bot_id, task.owner_id));

  const Submission submission{.id = plan_id,
                              .prompt = fmt::format("{}\n\n{}", task.title, task.instructions),
                              .reviewed = std::move(recipients),
                              .draft = AnnouncementDraft{bot_id, task}};
  // No value means that nothing was inserted. The user is then not notified again, and the call
  // still succeeds with `created` false.
  const bool created = TRY(insert_announcement(announcements_, chat_, submission)).has_value();
  if (created) notifications_.notify("Task ready for review");

  // Read back instead of assumed, because a repeated call may find its plan in a later state.
  const auto plan = TRY(load_coordination(announcements_, plan_id, Detail::Outline));
  if (!plan) return fail("Task plan not found.");
  return json::Object{
      {"created", created}, {"planId", plan_id}, {"state", name_of(plan->state)}, {"taskId", task.id}};
}

}  // namespace tavix::announcements
