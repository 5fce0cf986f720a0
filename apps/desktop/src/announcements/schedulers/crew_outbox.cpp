/*
 * Moves rows of the crew_outbox table into the second brain: a row becomes a CrewEvent, is
 * appended, and is deleted once the append has succeeded.
 */
#include "announcements/schedulers/crew_outbox.h"

#include <tavix/base/log.h>

#include "announcements/store/team_rows.h"

namespace tavix::announcements {
namespace {

constexpr Log logger{"tavix_desktop::announcements::coordination::review"};
constexpr auto period = 60s;

}  // namespace

Result<> drain_crew_outbox(Announcements& announcements, const SecondBrain& second_brain) {
  const auto rows = TRY(load_crew_outbox(announcements));
  for (const auto& row : rows) {
    const auto day = parse_date(row.day);
    if (!day)
      return fail(storage_error(Error(fmt::format("the day {} of a crew event is no date", row.day))));
    const CrewEvent event{.team = row.team,
                          .day = *day,
                          .agent = row.agent,
                          .id = row.id,
                          .summary = row.summary,
                          .area = row.area};
    // The append comes before the delete, so a stop between the two repeats the event in a later
    // pass instead of losing it. A failed append leaves its row in place and goes on to the next
    // one.
    if (second_brain.append_crew_log(event)) {
      TRY(stored(announcements.database().execute("DELETE FROM crew_outbox WHERE id = ?", row.id)));
    } else {
      logger.warn("Could not append to team vault");
    }
  }
  return {};
}

void run_crew_outbox_drain(Workers& workers, Announcements& announcements, const SecondBrain& second_brain) {
  // The lambda holds references, so both objects must live as long as the repetition runs.
  workers.repeat(announcements.clock(), period, [&] {
    const auto drained = drain_crew_outbox(announcements, second_brain);
    if (!drained) logger.warn("Team memory: {}", drained.error().message());
  });
}

}  // namespace tavix::announcements
