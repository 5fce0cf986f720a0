// The database queues a crew event in the transaction of the change that it tells of. From there it goes
// to the team's wiki, which takes each event once however often it is given.
#pragma once

#include <tavix/base/workers.h>

#include "announcements/store/announcements.h"
#include "second_brain/second_brain.h"

namespace tavix::announcements {

// Writes the queued events, oldest first. One that cannot be written stays for the next pass.
Result<> drain_crew_outbox(Announcements& announcements, const SecondBrain& second_brain);

// A pass now and every minute.
void run_crew_outbox_drain(Workers& workers, Announcements& announcements, const SecondBrain& second_brain);

}  // namespace tavix::announcements
