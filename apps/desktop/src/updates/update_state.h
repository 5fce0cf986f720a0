/*
 * Describes the progress of an update as a record that can be written as JSON, with the phase as
 * text. The optional parts accompany only some phases, so a reader must not expect them in each
 * state.
 */
#pragma once

#include <optional>
#include <string>

#include <tavix/json/record.h>

namespace tavix::updates {

enum class UpdatePhase { Idle, Checking, UpToDate, Available, Downloading, Installing, Error };
// These texts are what listeners compare against, so changing one breaks them; "up-to-date" is
// hyphenated, unlike the camel-case field names below. A new phase needs an entry here.
constexpr auto enum_names(UpdatePhase) {
  return names<UpdatePhase>({{UpdatePhase::Idle, "idle"},
                             {UpdatePhase::Checking, "checking"},
                             {UpdatePhase::UpToDate, "up-to-date"},
                             {UpdatePhase::Available, "available"},
                             {UpdatePhase::Downloading, "downloading"},
                             {UpdatePhase::Installing, "installing"},
                             {UpdatePhase::Error, "error"}});
}

// Where updating stands, as the window is shown it.
struct UpdateState {
  UpdatePhase phase = UpdatePhase::Idle;
  std::string current_version;
  std::optional<std::string> available_version;
  std::optional<double> percent;
  std::optional<std::string> message;
  std::optional<std::string> checked_at;

  // Phase and current version are always written. The others are left out while empty, so a
  // missing "percent" means that no progress is known, which differs from 0.
  static constexpr auto fields =
      json::fields("phase", &UpdateState::phase,                                                 //
                   "currentVersion", &UpdateState::current_version,                              //
                   "availableVersion", json::omitted_if_empty(&UpdateState::available_version),  //
                   "percent", json::omitted_if_empty(&UpdateState::percent),                     //
                   "message", json::omitted_if_empty(&UpdateState::message),                     //
                   "checkedAt", json::omitted_if_empty(&UpdateState::checked_at));
};

}  // namespace tavix::updates
