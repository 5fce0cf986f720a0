#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"

namespace tavix {

// A prompt that a bot is given at a fixed interval.
struct Routine {
  std::string id;
  std::string bot_id;
  std::string name;
  std::string prompt;
  std::string model;  // blank for the bot's own
  std::int32_t interval_seconds = 0;
  bool enabled = true;
  std::optional<std::string> last_run_at;
  std::string next_run_at;
  std::string created_at;

  static constexpr auto fields = json::fields("id", &Routine::id,                             //
                                              "botId", &Routine::bot_id,                      //
                                              "name", &Routine::name,                         //
                                              "prompt", &Routine::prompt,                     //
                                              "model", &Routine::model,                       //
                                              "intervalSeconds", &Routine::interval_seconds,  //
                                              "enabled", &Routine::enabled,                   //
                                              "lastRunAt", &Routine::last_run_at,             //
                                              "nextRunAt", &Routine::next_run_at,             //
                                              "createdAt", &Routine::created_at);
};

struct NewRoutine {
  std::string bot_id;
  std::string name;
  std::string prompt;
  std::string model;
  std::int32_t interval_seconds = 0;  // raised to at least 1
};

class RoutineStore : public StorePart {
 public:
  using StorePart::StorePart;

  // It first runs one interval from now.
  Result<Routine> create_routine(NewRoutine routine);
  // Oldest first.
  Result<std::vector<Routine>> list_routines();
  Result<> mark_routine_run(std::string_view id, Timestamp last_run, Timestamp next_run);
  // Its next run stays where it is. An unknown id is no error.
  Result<> set_routine_enabled(std::string_view id, bool enabled);
  // False when there was no such routine.
  Result<bool> delete_routine(std::string_view id);
};

}  // namespace tavix
