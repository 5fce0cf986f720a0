#pragma once

#include <functional>
#include <string>

#include <tavix/json/value.h>

#include "shell/main_window.h"
#include "shell/page.h"

namespace tavix::shell {

using Answer = std::function<void(const Result<std::string>& result_json)>;

// Runs a "plugin:<facility>|<command>" call, if the grant lets this page make it. For the main thread;
// a dialog answers when it closes.
void run_shell_command(std::string_view key, const json::Value& arguments, Page& page, MainWindow& window,
                       const Answer& answer);

}  // namespace tavix::shell
