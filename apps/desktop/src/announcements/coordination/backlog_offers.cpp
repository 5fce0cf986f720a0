/*
 * Collects the tasks that team leads offer for a plan. collect_backlog_offers goes through the
 * teams in order; ask_lead gives a lead the meeting context and the members' workload, and
 * check_backlog_offer reads the answer and adds it to the shared offers. A rejected draft gets one
 * more try with the reason attached. An error from one team ends the collection, and the offers
 * gathered before it are not returned.
 */
#include "announcements/coordination/backlog_offers.h"

#include <algorithm>

#include "announcements/plan/answer_text.h"

namespace tavix::announcements {
namespace {

// Together these keep a task that is made of an offer within the limits of a plan.
constexpr std::size_t max_items = 90;
constexpr std::size_t max_instructions_bytes = 1200;
constexpr std::size_t max_sentence_bytes = 350;

bool is_member(const InstalledTeam& team, std::string_view bot_id) {
  return std::ranges::find(team.members, bot_id) != team.members.end();
}

// In a team with lead L and specialist S, an item for L needs lead_decision true and one for S
// needs it false. In a team of one the flag may be either.
bool is_acceptable(const Deliverable& item, const InstalledTeam& team) {
  // A lead with specialists at hand takes the decisions, and only those.
  const bool fits_role = team.members.size() < 2 || item.lead_decision == (item.owner_id == team.lead);
  return is_member(team, item.owner_id) && fits_role && is_filled(item.title, max_task_title_bytes) &&
         is_filled(item.instructions, max_instructions_bytes) && is_filled(item.value, max_sentence_bytes) &&
         is_filled(item.acceptance, max_sentence_bytes);
}

// The join counts a task only if its announcement lists the owner as a recipient for this team, so
// work taken on for another team is left out. Members without queued or running tasks have no
// entry rather than a zero.
Result<json::Object> active_tasks_by_member(Announcements& announcements, const InstalledTeam& team) {
  const auto counts = TRY(stored(announcements.database().query<std::pair<std::string, std::int64_t>>(
      "SELECT t.owner_id, count(*) FROM announcement_tasks t "
      "JOIN announcement_recipients r ON r.announcement_id = t.announcement_id AND r.bot_id = t.owner_id "
      "WHERE t.state IN ('queued', 'running') AND r.team_id = ? GROUP BY t.owner_id",
      team.id)));
  json::Object by_member;
  for (const auto& [owner_id, count] : counts) {
    if (is_member(team, owner_id)) by_member.emplace(owner_id, count);
  }
  return by_member;
}

Result<> ask_lead(const Meeting& meeting, const InstalledTeam& team, const Participant& lead,
                  const json::Value& guides, BacklogOffers& offers) {
  json::Array members;
  for (const auto& agent : meeting.participants) {
    if (is_member(team, agent.id)) members.push_back(agent_entry(agent));
  }
  auto workload = TRY(active_tasks_by_member(meeting.announcements, team));
  json::Value input = json::Object{{"activeTasksByMember", std::move(workload)},
                                   {"meeting", meeting.context},
                                   {"members", std::move(members)},
                                   {"planningGuides", guides},
                                   {"selfId", lead.id},
                                   {"team", team.name}};
  const auto rubric = meeting_prompt("backlog_rubric");

  const auto first = TRY(meeting.ask(Phase::Decision, lead, rubric, input));
  if (!first.contributed()) return fail("The team lead could not prepare the backlog.");
  auto checked = check_backlog_offer(offers, team, first.text);
  if (checked) return {};

  input.set("previousDraftError", checked.error().message());
  const auto second = TRY(meeting.ask(Phase::Decision, lead, rubric, input));
  // If the lead gives no contribution this time, the error of the first draft is returned.
  return second.contributed() ? check_backlog_offer(offers, team, second.text) : checked;
}

}  // namespace

Result<BacklogOffers> collect_backlog_offers(const Meeting& meeting) {
  const auto guides = planning_guides(meeting.chat, {"backlog-refinement-advisor", "epic-breakdown-advisor",
                                                     "user-story", "decision-rights-matrix"});
  BacklogOffers offers;
  for (const auto& team : meeting.teams) {
    const auto lead = std::ranges::find_if(meeting.participants,
                                           [&](const Participant& agent) { return agent.id == team.lead; });
    // A team whose lead is not a participant is passed over without an error.
    if (lead != meeting.participants.end()) TRY(ask_lead(meeting, team, *lead, guides, offers));
  }
  return offers;
}

Result<> check_backlog_offer(BacklogOffers& offers, const InstalledTeam& team, std::string_view answer) {
  auto items =
      TRY(json::read<backlog::Proposal>(strip_json_fence(answer)).or_fail("Invalid team backlog JSON."))
          .tasks;
  // The whole list is checked before the first item is added, so a rejected answer leaves `offers`
  // as it was for the second try. An empty task list passes.
  if (items.size() > max_items ||
      !std::ranges::all_of(items, [&](const Deliverable& item) { return is_acceptable(item, team); })) {
    return fail(
        "Use participating specialists for execution and reserve leadDecision for the lead. "
        "Complete all fields within the limits.");
  }
  offers.led_members.insert(team.members.begin(), team.members.end());
  // Numbering runs on across teams: after two items from the first team, the next team starts at
  // item3.
  for (auto& item : items)
    offers.items.emplace(fmt::format("item{}", offers.items.size() + 1), std::move(item));
  return {};
}

}  // namespace tavix::announcements
