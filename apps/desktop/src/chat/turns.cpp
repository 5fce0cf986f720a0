/*
 * Prepares a turn on the caller's thread, where a failure returns before anything is posted, then
 * runs and finishes it in one worker task that fulfils the caller's future.
 */
#include "chat/turns.h"

#include "chat/turn_body.h"
#include "chat/turn_completion.h"
#include "chat/turn_preparation.h"

namespace tavix::chat {

Result<StartedTurn> Turns::start_turn(TurnRequest request) {
  auto turn = TRY(prepare_turn(services_, std::move(request)));
  std::promise<TurnEnd> end;
  // Taken before the task moves both sources away.
  StartedTurn started{.message_id = turn.message_id, .end = end.get_future()};
  services_.workers.post([this, turn = std::move(turn), end = std::move(end)]() mutable {
    auto result = run_turn(services_, turn);
    end.set_value(finish_turn(services_, std::move(turn), std::move(result)));
  });
  return started;
}

}  // namespace tavix::chat
