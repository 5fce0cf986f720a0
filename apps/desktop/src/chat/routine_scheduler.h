#pragma once

#include <tavix/base/workers.h>

#include "chat_store/routines.h"

namespace tavix::updates {
class UpdateGate;
}

namespace tavix::chat {

class Turns;

// Starts the routines that are due, each in a new thread. Their timing lives in the database alone, and
// missed runs are not caught up.
class RoutineScheduler {
 public:
  RoutineScheduler(ChatStore& store, Turns& turns, const updates::UpdateGate& gate)
      : store_(store), turns_(turns), gate_(gate) {}

  // A pass every five seconds, the first five seconds from now, until the workers stop.
  void start(Workers& workers);
  // Waits for turns to start, never for them to end.
  void run_once();

 private:
  std::vector<Routine> claim_due_routines();
  Result<> run_routine(const Routine& routine);

  ChatStore& store_;
  Turns& turns_;
  const updates::UpdateGate& gate_;
};

}  // namespace tavix::chat
