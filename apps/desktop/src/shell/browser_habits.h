#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

namespace tavix::shell {

// What people expect of a browser and a bare web view lacks: saving downloads, the keys for undo, redo and
// reload, and a context menu without the items that lead nowhere here. A saved file gets the mode that
// `user_mask`, the user's file mode mask, allows, whatever mask the page's processes have.
void add_browser_habits(WebKitWebView* view, GtkWindow* window, mode_t user_mask);

}  // namespace tavix::shell
