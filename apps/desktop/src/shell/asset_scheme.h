#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

#include <tavix/base/workers.h>

#include "shell/main_thread.h"

namespace tavix::shell {

// Serves the embedded interface at its origin, to every frame. Files are decompressed on `workers`.
void serve_embedded_interface(WebKitWebContext* context, Workers& workers, MainThread& main_thread);

}  // namespace tavix::shell
