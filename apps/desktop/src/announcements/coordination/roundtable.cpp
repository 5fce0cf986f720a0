/*
 * Takes an announcement from its discovery answers to a decision. The contributors are seated and
 * a shared context is built, `Rounds` then adds the notes of three rounds to that context, and the
 * last step decides either a review or a plan. Each request is made from the context as it stands,
 * so the moment at which notes are copied into it settles who sees what. A step that fails ends
 * the meeting there with its reason, and the answers stored so far let a later run pick up from
 * them.
 */
#include "announcements/coordination/roundtable.h"

#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/base/wait.h>

#include "announcements/coordination/backlog_offers.h"
#include "announcements/coordination/decision.h"
#include "announcements/store/announcement_view.h"

namespace tavix::announcements {
namespace {

// A longer answer is refused, not cut: 8192 bytes make a note, 8193 leave only an error for that
// slot.
constexpr std::size_t max_answer_bytes = 8192;
// What the others are shown of an answer. It bounds every request of a meeting.
constexpr std::size_t max_note_bytes = 1400;

// Only this copy is shortened. The stored message keeps its full text, so a resumed meeting builds
// the same note from it again.
json::Value note(Phase phase, std::string_view agent_id, std::string_view content) {
  return json::Object{
      {"agentId", agent_id}, {"note", text::first_bytes(content, max_note_bytes)}, {"phase", name_of(phase)}};
}

json::Array departments_json(std::span<const InstalledTeam> teams) {
  json::Array departments;
  for (const auto& team : teams) {
    departments.emplace_back(
        json::Object{{"department", team.name}, {"leadId", team.lead}, {"members", team.members}});
  }
  return departments;
}

// Seats those of the roster who have contributed, and returns their discovery notes.
Result<json::Array> convene(Meeting& meeting, const AnnouncementView& announcement,
                            std::span<const Participant> roster) {
  // Walking the recipients, not the roster, makes the announcement's order the seating order, in
  // which every round then asks.
  json::Array notes;
  json::Array agents;
  std::set<std::string> ids;
  for (const auto& [recipient, delivery, contribution] : announcement.recipients) {
    const auto agent = std::ranges::find(roster, recipient.id, &Participant::id);
    // Someone who gave no text, or is not in the roster, is passed over without ending the
    // meeting.
    if (!contribution.text || agent == roster.end()) continue;
    meeting.participants.push_back(*agent);
    ids.insert(agent->id);
    agents.push_back(agent_entry(*agent));
    notes.push_back(note(Phase::Discovery, agent->id, *contribution.text));
  }
  // Checked before the teams are looked up, so no agent is asked anything in a meeting of nobody
  // or of too many.
  if (ids.empty() || ids.size() > max_participants) {
    return fail("The roundtable needs contributions from a supported agent roster.");
  }

  meeting.teams = TRY(meeting.chat.teams().installed_teams(ids));
  meeting.is_idle_followup = announcement.source_plan_id.has_value();
  if (announcement.coordination) meeting.review = announcement.coordination->review;
  // A review's brief takes the place of the prompt here, so the agents of a review never see the
  // prompt under "announcement".
  meeting.context =
      json::Object{{"agents", std::move(agents)},
                   {"announcement", meeting.review ? meeting.review->brief : announcement.prompt},
                   {"departments", departments_json(meeting.teams)}};
  return notes;
}

// Carries the notes and the slot counter from one round to the next, so a single object must hold
// all rounds, in order.
class Rounds {
 public:
  Rounds(Meeting& meeting, json::Array discovery_notes, std::span<const RoundMessage> stored)
      : meeting_(meeting), notes_(std::move(discovery_notes)), stored_(stored) {
    // The first round already needs the discovery notes in its context.
    share_notes();
  }

  // Returns those who gave a note. Only a discussion shows a participant the notes of the same round.
  Result<std::vector<Participant>> hold(Phase phase) {
    std::vector<Participant> speakers;
    for (const auto& agent : meeting_.participants) {
      const auto message = TRY(message_of(phase, agent));
      // Counted for stored answers and for silent agents too. With three participants the second
      // one of the discussion has slot 3 + 1 = 4, whether or not the meeting was resumed.
      ++position_;
      if (!message.content) continue;
      speakers.push_back(agent);
      notes_.push_back(note(phase, agent.id, *message.content));
      if (phase == Phase::Discussion) share_notes();
    }
    // One note is enough to go on. Only a round without any ends the meeting.
    if (speakers.empty()) return fail("No agent completed the {} round.", name_of(phase));
    share_notes();
    return speakers;
  }

 private:
  void share_notes() { meeting_.context.set("notes", notes_); }

  Result<RoundMessage> message_of(Phase phase, const Participant& agent) const {
    // A stored error matches as well, so an agent that failed in this round is not asked again
    // when the meeting resumes.
    const auto earlier = std::ranges::find_if(
        stored_, [&](const RoundMessage& each) { return each.phase == phase && each.bot_id == agent.id; });
    if (earlier != stored_.end()) return *earlier;

    auto message = TRY(ask_for_note(phase, agent));
    // Asked after the answer and before the insert: an answer that arrives once the meeting is
    // stopped leaves no row, and its slot is asked again next time.
    TRY(meeting_.go_on());
    TRY(stored(meeting_.announcements.database().execute(
        "INSERT INTO announcement_round_messages (announcement_id, phase, bot_id, position, content, error) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        meeting_.id, phase, agent.id, position_, message.content, message.error)));
    return message;
  }

  Result<RoundMessage> ask_for_note(Phase phase, const Participant& agent) const {
    const auto instructions =
        fmt::format("{} {}", meeting_prompt(name_of(phase)), meeting_prompt("meeting_note"));
    // A copy, since `selfId` differs for each agent and must not stay in the shared context.
    auto input = meeting_.context;
    input.set("selfId", agent.id);
    auto outcome = TRY(meeting_.ask(phase, agent, instructions, input));

    RoundMessage message{.phase = phase, .bot_id = agent.id};
    // An agent that does not contribute becomes a stored error and the round goes on. Only a
    // failure of the request itself ends the meeting.
    if (!outcome.contributed()) {
      message.error = std::move(outcome.text);
    } else if (outcome.text.size() > max_answer_bytes) {
      message.error = "The model response was too long.";
    } else {
      message.content = std::move(outcome.text);
    }
    return message;
  }

  Meeting& meeting_;
  json::Array notes_;
  std::span<const RoundMessage> stored_;
  std::int32_t position_ = 0;  // among the slots of all rounds
};

}  // namespace

Result<> Roundtable::run_roundtable(const std::string& announcement_id, std::span<const Participant> roster,
                                    bool scheduled, std::stop_token stop) {
  const auto announcement = TRY(load_announcement(announcements_, announcement_id));
  // Joins both reasons to stop into one token. Declared before the meeting, it is destroyed after
  // it.
  const LinkedStop stopped(quitting_, std::move(stop));
  Meeting meeting{announcements_, chat_, contributors_, stopped.token(), announcement.id, scheduled};
  auto discovery_notes = TRY(convene(meeting, announcement, roster));

  // Points into `announcement`, which lives to the end of this function. Without a coordination it
  // stays empty and every slot is asked.
  std::span<const RoundMessage> stored_messages;
  if (announcement.coordination) stored_messages = announcement.coordination->rounds;
  Rounds rounds(meeting, std::move(discovery_notes), stored_messages);
  // The speakers of the first two rounds are not needed. Only those who gave a validation note go
  // on to the decision.
  TRY(rounds.hold(Phase::Brainstorm));
  TRY(rounds.hold(Phase::Discussion));
  auto validators = TRY(rounds.hold(Phase::Validation));

  // A review needs no backlog, so the leads are not asked for offers.
  if (meeting.review) return decide_review(meeting, std::move(validators));
  const auto offers = TRY(collect_backlog_offers(meeting));
  return decide_plan(meeting, std::move(validators), offers);
}

}  // namespace tavix::announcements
