// Where the window was when the program last ran: .window-state.json in the data folder.
#pragma once

#include <cstdint>
#include <optional>

#include <tavix/json/record.h>
#include <tavix/os/files.h>

namespace tavix::shell {

// The size and the place are those of the window when it is not maximized.
struct WindowState {
  std::int32_t width = 1440;
  std::int32_t height = 900;
  std::optional<std::int32_t> x;
  std::optional<std::int32_t> y;
  bool maximized = false;

  static constexpr auto fields = json::fields("width", &WindowState::width,    //
                                              "height", &WindowState::height,  //
                                              "x", &WindowState::x,            //
                                              "y", &WindowState::y,            //
                                              "maximized", &WindowState::maximized);
};

// The state of a first start when the file is missing or damaged.
WindowState load_window_state(const os::Path& data_folder);
void save_window_state(const os::Path& data_folder, const WindowState& state);

}  // namespace tavix::shell
