/*
 * Polls the store for due routines and starts a turn for each. A pass first claims the due
 * routines by moving their next run forward, then starts them one after another, and a failure is
 * logged without holding up the rest. The update gate is asked before the pass and again before
 * each start.
 */
#include "chat/routine_scheduler.h"

#include <tavix/base/log.h>
#include <tavix/base/text.h>

#include "chat/turns.h"
#include "chat_store/providers.h"
#include "chat_store/threads.h"
#include "updates/update_gate.h"

namespace tavix::chat {
namespace {

constexpr Log logger{"tavix_desktop"};
constexpr Duration period = 5s;

// A next run that can't be parsed counts as not due, so such a routine stays idle.
bool is_due(const Routine& routine, Timestamp now) {
  const auto next_run = parse_timestamp(routine.next_run_at);
  return routine.enabled && next_run && *next_run <= now;
}

void log_failure(const Routine& routine, const Error& error) {
  logger.error("routine {} failed: {}", routine.id, error.message());
}

}  // namespace

// The posted work keeps `this` and the workers by reference, so both must outlive it. A stop
// during the first wait means that no pass is ever run.
void RoutineScheduler::start(Workers& workers) {
  workers.post([this, &workers] {
    if (store_.clock().sleep_for(period, workers.stopping())) {
      workers.repeat(store_.clock(), period, [this] { run_once(); });
    }
  });
}

void RoutineScheduler::run_once() {
  if (!gate_.require_up_to_date()) return;
  for (const auto& routine : claim_due_routines()) {
    if (const auto started = run_routine(routine); !started) log_failure(routine, started.error());
  }
}

// The next run is stored before this one starts, so a routine that fails is not tried every five seconds.
std::vector<Routine> RoutineScheduler::claim_due_routines() {
  const auto now = store_.clock().now();
  std::vector<Routine> claimed;
  // If the list can't be read, this pass claims nothing and the next one reads it again.
  for (auto& routine : store_.routines().list_routines().value_or(std::vector<Routine>())) {
    if (!is_due(routine, now)) continue;
    // Counted from now, not from the missed time: an hourly routine due at 09:00 and first seen at
    // 12:10 runs once and is next due at 13:10.
    const auto next_run = now + std::chrono::seconds(routine.interval_seconds);
    // A routine whose mark fails isn't started. Its stored time is still past, so a later pass
    // finds it due again.
    if (const auto marked = store_.routines().mark_routine_run(routine.id, now, next_run)) {
      claimed.push_back(std::move(routine));
    } else {
      log_failure(routine, marked.error());
    }
  }
  return claimed;
}

Result<> RoutineScheduler::run_routine(const Routine& routine) {
  TRY(gate_.require_up_to_date());

  // Checked ahead of the turn, so that a routine without a usable model leaves no empty threads behind.
  auto model = routine.model;
  if (text::is_blank(model))
    model = TRY(store_.bots().model_for_bot(TRY(store_.bots().get_bot(routine.bot_id))));
  TRY(store_.providers().resolve_model_connection(model, /*scheduled=*/true));

  const auto thread = TRY(store_.threads().create_thread(routine.bot_id, routine.name));
  TRY(turns_.start_turn(
      {.thread_id = thread.id, .content = routine.prompt, .scheduled = true, .model = model}));
  return {};
}

}  // namespace tavix::chat
