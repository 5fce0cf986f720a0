/*
 * Stores a new announcement with its recipients and its coordination row in one transaction.
 * insert_announcement() checks the text and the roster first, then claims the follow-up, inserts
 * the announcement and writes the dependent rows. The insert on the id tells a new submission from
 * a repeated one, and is_replay() then separates a harmless repeat from a reused id. A draft takes
 * another path through the same steps: its recipients start as delivered and its plan as 'draft',
 * without a discovery phase.
 */
#include "announcements/store/submission.h"

#include <tavix/base/text.h>

namespace tavix::announcements {
namespace {

constexpr std::size_t max_prompt_bytes = 32768;

// Owned copies, read from the chat store before the transaction starts and used inside it.
struct Addressees {
  std::vector<Participant> participants;
  std::vector<InstalledTeam> teams;
};

// Succeeds only if the sender's reviewed list still equals the current roster, cut down to those
// bots, in ids, names and order.
Result<Addressees> check_roster(ChatStore& chat, const Submission& submission) {
  // A task may be given to a bot that has no role yet.
  auto bots = TRY(load_roster_bots(chat, submission.draft ? RosterScope::AllBots : RosterScope::Configured));
  if (submission.reviewed.size() > max_participants) {
    return fail("Select at most {} participants.", max_participants);
  }
  retain_listed_agents(bots, submission.reviewed);
  if (bots.empty()) return fail("No configured agents.");
  // Filtering alone would hide a reviewed bot that has disappeared. The comparison catches that,
  // and also a rename, a different order or a duplicate: reviewed A, A leaves the single bot A,
  // and the lengths differ.
  if (!roster_matches(bots, submission.reviewed)) {
    return fail("The agent roster changed. Review the recipients and try again.");
  }

  Addressees addressees;
  addressees.teams = TRY(teams_among(chat, bots));
  for (const auto& bot : bots) addressees.participants.push_back(participant_of(chat, bot));
  return addressees;
}

// Gives false both when the view no longer lists this plan and team and when the insert is ignored
// because of a conflicting row.
Result<bool> claim_follow_up(sql::Transaction& transaction, const FollowUp& follow_up, std::string_view id) {
  return TRY(transaction.execute(
             "INSERT OR IGNORE INTO idle_followups (plan_id, team_id, meeting_id) "
             "SELECT plan_id, team_id, ?3 FROM eligible_idle_followups WHERE plan_id = ?1 AND team_id = ?2",
             follow_up.plan_id, follow_up.team_id, id)) == 1;
}

// Whether the announcement that already has this id is this very submission.
Result<bool> is_replay(sql::Transaction& transaction, const NewAnnouncement& announcement,
                       const std::optional<AnnouncementDraft>& draft) {
  // The caller runs this only after the insert hit an existing id, so the row is there to be read.
  // Without a draft, an equal prompt is enough.
  const auto prompt = TRY(
      transaction.query_one<std::string>("SELECT prompt FROM announcements WHERE id = ?", announcement.id));
  if (prompt != announcement.prompt) return false;
  if (!draft) return true;
  // The draft's task is looked for in the backlog and also in announcement_tasks, and a hit in
  // either place counts. The owner must agree in both; the task id is compared only for a task
  // row.
  return transaction.query_one<bool>(
      "SELECT EXISTS (SELECT 1 FROM announcement_coordination "
      "WHERE announcement_id = ?1 AND director_id = ?2 AND report = ?3 "
      "AND (json_extract(backlog, '$[0].ownerId') = ?4 OR EXISTS ("
      "SELECT 1 FROM announcement_tasks WHERE announcement_id = ?1 AND id = ?5 AND owner_id = ?4)))",
      announcement.id, draft->director_id, prompt, draft->task.owner_id, draft->task.id);
}

Result<> insert_recipients(sql::Transaction& transaction, const NewAnnouncement& announcement,
                           std::span<const InstalledTeam> teams, bool is_draft) {
  // A draft has no discovery round, and only delivered recipients may use the plan's channel.
  const std::string_view delivery = is_draft ? "delivered" : "queued";
  const auto contribution = is_draft ? std::optional<std::string_view>(announcement.prompt) : std::nullopt;
  // Positions count from 0 in participant order, and load_recipients() sorts by them. The team's
  // id and name are copied into the row, so they stay as they were at submission.
  for (int position = 0; const auto& agent : announcement.participants) {
    const auto team = recipient_team(teams, agent.id);
    TRY(transaction.execute(
        "INSERT INTO announcement_recipients "
        "(announcement_id, position, bot_id, name, team_id, team_name, delivery, contribution) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        announcement.id, position++, agent.id, agent.name, team.id, team.name, delivery, contribution));
  }
  return {};
}

Result<std::int64_t> insert_coordination(sql::Transaction& transaction, const NewAnnouncement& announcement,
                                         const std::optional<AnnouncementDraft>& draft) {
  if (!draft) {
    return transaction.execute(
        "INSERT INTO announcement_coordination (announcement_id, state, phase) "
        "VALUES (?, 'coordinating', 'discovery')",
        announcement.id);
  }
  // The backlog is written with exactly one task, which is why is_replay() can look at index 0.
  return transaction.execute(
      "INSERT INTO announcement_coordination (announcement_id, state, report, backlog, director_id) "
      "VALUES (?, 'draft', ?, ?, ?)",
      announcement.id, announcement.prompt, write_task_list({draft->task}), draft->director_id);
}

}  // namespace

Result<std::optional<NewAnnouncement>> insert_announcement(Announcements& announcements, ChatStore& chat,
                                                           const Submission& submission) {
  NewAnnouncement announcement;
  announcement.id = TRY(parse_announcement_id(submission.id));
  announcement.prompt = text::trim(submission.prompt);
  if (announcement.prompt.empty()) return fail("Enter an announcement.");
  // Measured in bytes after trimming: 32768 passes and 32769 fails.
  if (announcement.prompt.size() > max_prompt_bytes) return fail("The announcement is too long.");

  // Read before the one connection is taken, but judged only for a new announcement: a replay succeeds
  // however the roster has changed since.
  const auto addressees = check_roster(chat, submission);

  // stored() wraps the single steps and not the whole transaction, since it would replace the
  // messages about a reused id or a changed roster with the general storage message.
  return announcements.transaction(
      [&](sql::Transaction& transaction) -> Result<std::optional<NewAnnouncement>> {
        // A follow-up that cannot be claimed ends here with no announcement and no error. If a
        // later step fails, the rollback also releases the claim.
        if (submission.follow_up &&
            !TRY(stored(claim_follow_up(transaction, *submission.follow_up, announcement.id)))) {
          return std::nullopt;
        }
        const auto inserted = TRY(stored(transaction.execute(
            "INSERT INTO announcements (id, prompt, created_at) VALUES (?, ?, ?) ON CONFLICT (id) DO NOTHING",
            announcement.id, announcement.prompt, announcements.now())));
        if (inserted == 0) {
          if (TRY(stored(is_replay(transaction, announcement, submission.draft)))) return std::nullopt;
          return fail("This announcement ID has already been used.");
        }

        // A roster failure from before the transaction surfaces only now, and returning it undoes
        // the announcement row just inserted.
        if (!addressees) return fail(addressees.error());
        // Must be set before insert_recipients(), which reads the participants from the
        // announcement.
        announcement.participants = addressees->participants;
        TRY(stored(
            insert_recipients(transaction, announcement, addressees->teams, submission.draft.has_value())));
        TRY(stored(insert_coordination(transaction, announcement, submission.draft)));
        return std::move(announcement);
      });
}

}  // namespace tavix::announcements
