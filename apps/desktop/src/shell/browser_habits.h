#pragma once

#include <webkit2/webkit2.h>

namespace tavix::shell {

// What people expect of a browser and a bare web view lacks: saving downloads, the keys for undo, redo and
// reload, and a context menu without the items that lead nowhere here.
void add_browser_habits(WebKitWebView* view, GtkWindow* window);

}  // namespace tavix::shell
