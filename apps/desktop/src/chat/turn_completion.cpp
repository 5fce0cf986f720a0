#include "chat/turn_completion.h"

#include <tavix/core/executor_hooks.h>

#include "chat/events.h"
#include "chat/log.h"
#include "chat_store/usage.h"

namespace tavix::chat {
namespace {

class Completion {
 public:
  Completion(const TurnServices& services, PreparedTurn& turn)
      : services_(services), store_(services.store), turn_(turn) {}

  TurnEnd with_reply(core::ExecutionResult result) {
    // A Stop that came as the reply arrived has been answered as one that cut the turn short.
    if (!turn_.running->finish()) return with_error(Error(core::ExecutorError::cancelled().message()));
    result.content = services_.secrets.conceal(result.content);
    const auto reply = store_.messages().append_reply(
        result.content, {.thread_id = turn_.thread.id,
                         .bot_id = turn_.bot.id,
                         .model = turn_.model,
                         .input_tokens = static_cast<std::int64_t>(result.usage.input_tokens),
                         .output_tokens = static_cast<std::int64_t>(result.usage.output_tokens)});
    if (!reply) return with_unsaved_reply(reply.error());

    turn_.running->release();
    services_.events.emit(done_event, ChatDone{turn_.thread.id, reply->id});
    services_.plugs.notifier.mission_completed();
    return std::move(result.content);
  }

  TurnEnd with_error(const Error& failure) {
    const bool cancelled = !turn_.running->finish();
    // However far the turn had come, and whatever its wait gave up with, a cancelled turn ends as one. A
    // computer's or a provider's failure may repeat what another program said.
    const Error error(cancelled ? core::ExecutorError::cancelled().message()
                                : services_.secrets.conceal(failure.message()));
    set_outcome(cancelled ? ThreadOutcome::Cancelled : ThreadOutcome::Failed);
    mark_attachments_unsent();
    warn_on_failure("failed to persist a failed mission turn",
                    store_.messages().append_message(turn_.thread.id, MessageRole::Assistant, error.message(),
                                                     /*failed=*/true));
    announce_error(error);
    if (cancelled) return fail(TurnFailure::Cancelled, "The mission was cancelled.");
    notify_failure();
    return fail(TurnFailure::Failed, "The mission could not complete. See the mission history.");
  }

 private:
  TurnEnd with_unsaved_reply(const Error& error) {
    set_outcome(ThreadOutcome::Failed);
    mark_attachments_unsent();
    announce_error(error);
    notify_failure();
    return fail(TurnFailure::NotSaved, "The mission result could not be saved.");
  }

  void set_outcome(ThreadOutcome outcome) {
    // The turn closes all the same; the thread keeps the outcome that it had.
    warn_on_failure("failed to store the mission outcome",
                    store_.threads().set_thread_outcome(turn_.thread.id, outcome));
  }

  // Later turns would otherwise tell the model of files that it never answered.
  void mark_attachments_unsent() {
    if (!turn_.had_attachments) return;
    warn_on_failure("failed to mark the attachment turn as failed",
                    store_.messages().mark_message_failed(turn_.message_id));
  }

  void announce_error(const Error& error) {
    turn_.running->release();
    if (thread_removed()) return;
    services_.events.emit(error_event, ChatError{turn_.thread.id, error.message()});
  }

  // A turn that outlived its bot's removal, which gave up waiting for it, tells the page nothing more of the
  // thread that is gone.
  bool thread_removed() const {
    const auto threads = store_.threads().thread_outcomes(turn_.bot.id);
    return threads && !threads->contains(turn_.thread.id);
  }

  void notify_failure() const { services_.plugs.notifier.mission_failed(); }

  const TurnServices& services_;
  ChatStore& store_;
  PreparedTurn& turn_;
};

}  // namespace

TurnEnd finish_turn(const TurnServices& services, PreparedTurn turn, Result<core::ExecutionResult> result) {
  Completion completion(services, turn);
  if (result) return completion.with_reply(std::move(*result));
  if (services.workers.stopping().stop_requested()) {
    return fail(TurnFailure::Interrupted, "The mission was interrupted.");
  }
  return completion.with_error(result.error());
}

}  // namespace tavix::chat
