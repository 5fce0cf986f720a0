/*
 * Keeps the window's state in one JSON file in the data folder. Neither function hands a failure
 * to the caller: loading falls back to the defaults, and saving only logs a warning.
 */
#include "shell/window_state.h"

#include <tavix/base/log.h>

namespace tavix::shell {
namespace {

constexpr Log logger{"tavix_desktop::shell"};

constexpr std::string_view state_file = ".window-state.json";
constexpr std::size_t max_state_size = 64 * 1024;

// The state lies one level down in the file, as in {"main": {"width": 1440, "height": 900}}.
struct Windows {
  WindowState main;

  static constexpr auto fields = json::fields("main", &Windows::main);
};

}  // namespace

WindowState load_window_state(const os::Path& data_folder) {
  const auto text = os::read_file(data_folder / state_file, max_state_size).value_or("");
  return json::read<Windows>(text).value_or(Windows{}).main;
}

void save_window_state(const os::Path& data_folder, const WindowState& state) {
  const auto saved = os::replace_file(data_folder / state_file, json::write(Windows{state}));
  if (!saved) logger.warn("could not save the window's state: {}", saved.error().message());
}

}  // namespace tavix::shell
