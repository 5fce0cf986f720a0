/*
 * Starts follow-up meetings for the teams listed in eligible_idle_followups. run_idle_followups
 * walks the pairs of plan and team from the newest plan down and passes suitable ones to
 * follow_up. That gathers the team's members from the plan's recipients, inserts an announcement
 * marked with the plan and the team, and delivers it. Teams are handled one after another on the
 * calling thread, and a stop request is noticed between them.
 */
#include "announcements/schedulers/idle_followups.h"

#include <algorithm>

#include <tavix/base/log.h>
#include <tavix/base/text.h>
#include <tavix/base/uuid.h>

#include "announcements/schedulers/prompts.h"
#include "announcements/store/announcement_view.h"

namespace tavix::announcements {
namespace {

constexpr Log logger{"tavix_desktop::announcements::coordination::idle"};
constexpr std::size_t max_quoted_bytes = 8192;

bool is_in_team(const InstalledTeam& team, std::string_view bot_id) {
  return std::ranges::find(team.members, bot_id) != team.members.end();
}

bool has_running_turn(const InstalledTeam& team, MissionTurns& turns) {
  return std::ranges::any_of(turns.running_bot_ids(),
                             [&](const std::string& id) { return is_in_team(team, id); });
}

// The lead must be among them, and every one must be able to work unattended.
bool can_meet(ChatStore& chat, const InstalledTeam& team, std::span<const Participant> members) {
  return std::ranges::find(members, team.lead, &Participant::id) != members.end() &&
         std::ranges::all_of(members, [&](const Participant& member) {
           return check_scheduled_connection(chat, member.id).has_value();
         });
}

std::string followup_text(std::string_view brief, std::span<const PlanTaskView> tasks) {
  std::vector<std::string> titles;
  for (const auto& task : tasks) titles.push_back(task.title);
  // The limit holds for the brief and for the title list separately, so together they add at most
  // 16384 bytes to the prompt.
  return fmt::format("{}\n{}\n\nPrior task titles:\n{}", scheduler_prompt("idle_followup"),
                     text::first_bytes(brief, max_quoted_bytes),
                     text::first_bytes(json::write(titles), max_quoted_bytes));
}

Result<> follow_up(const ReviewContext& context, const std::string& plan_id, const InstalledTeam& team) {
  const auto plan = TRY(load_announcement(context.announcements, plan_id));
  std::vector<Recipient> recipients;
  for (const auto& view : plan.recipients) {
    if (is_in_team(team, view.recipient.id)) recipients.push_back(view.recipient);
  }
  const auto members = TRY(resolve_agents(context.chat, recipients));
  // The members come from the plan's recipients, so a lead who was not one of them rules the
  // meeting out.
  if (!plan.coordination || !can_meet(context.chat, team, members)) return {};

  const Submission submission{new_id(), followup_text(plan.prompt, plan.coordination->tasks),
                              recipients_of(members), FollowUp{plan_id, team.id}};
  // A refused insert is logged and not returned, so the remaining teams still get their turn. An
  // empty result without an error means that there is no meeting to deliver.
  const auto created = insert_announcement(context.announcements, context.chat, submission);
  if (!created) {
    logger.warn("Idle team follow-up: {}", created.error().message());
  } else if (const auto& meeting = *created) {
    context.deliveries.deliver_scheduled(meeting->id, meeting->participants, meeting->prompt);
  }
  return {};
}

}  // namespace

Result<> run_idle_followups(const ReviewContext& context) {
  const auto teams = TRY(backfill_recipient_teams(context.announcements, context.chat));
  const auto eligible =
      TRY(stored(context.announcements.database().query<std::pair<std::string, std::string>>(
          "SELECT plan_id, team_id FROM eligible_idle_followups JOIN announcements a ON a.id = plan_id "
          "ORDER BY a.created_at DESC, a.id")));
  IdSet considered;
  for (const auto& [plan_id, team_id] : eligible) {
    if (context.workers.stopping().stop_requested()) break;
    // The team is marked before the other checks. With the rows (p3, A), (p2, A), (p1, B), team A
    // gets p3 or nothing, even when a running turn rules it out, and B gets p1.
    if (!considered.insert(team_id).second) continue;
    const auto team = std::ranges::find(teams, team_id, &InstalledTeam::id);
    if (team != teams.end() && team->lead && !has_running_turn(*team, context.turns))
      TRY(follow_up(context, plan_id, *team));
  }
  return {};
}

}  // namespace tavix::announcements
