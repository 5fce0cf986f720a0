/*
 * Adds downloads, editing keys and a trimmed context menu to a web view through its signals. A
 * download passes through three stages: WebKit asks for a destination, a dialog supplies it later,
 * and the file's mode is set once the download has finished. Key presses and the menu are handled
 * at once, within their signals.
 */
#include "shell/browser_habits.h"

#include <sys/stat.h>

#include <tavix/os/files.h>

#include "shell/dialogs.h"
#include "shell/glib.h"

namespace tavix::shell {
namespace {

void ask_where_to_save(GtkWindow* window, WebKitDownload* download, const char* suggested_name,
                       mode_t user_mask) {
  const char* const downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Only the last part of the suggested name is used, so "a/b/report.pdf" is offered as
  // "report.pdf" in the downloads folder, or in the home folder if none is set.
  const auto suggestion =
      os::Path(downloads != nullptr ? downloads : g_get_home_dir()) / os::Path(suggested_name).filename();
  // The answer comes after this function has returned, so the callback keeps the download alive.
  const std::shared_ptr<WebKitDownload> waiting = retain(download);
  choose_files(window,
               {.action = GTK_FILE_CHOOSER_ACTION_SAVE, .title = "Save File", .default_path = suggestion},
               [waiting, user_mask](const std::vector<std::string>& paths) {
                 if (paths.empty()) return webkit_download_cancel(waiting.get());
                 // The dialog has asked about that.
                 webkit_download_set_allow_overwrite(waiting.get(), TRUE);
                 webkit_download_set_destination(waiting.get(), paths.front().c_str());
                 // A file that is saved over keeps its mode; a new one gets the user's.
                 struct stat before{};
                 // Must be read before the download replaces the file. A file with mode 0600 stays
                 // 0600; a new one under a mask of 022 gets 0666 & ~022, which is 0644.
                 const mode_t mode =
                     stat(paths.front().c_str(), &before) == 0 ? before.st_mode & 0777 : 0666 & ~user_mask;
                 // Waits for the end, because the mode is to hold for the finished file, whatever
                 // it was created with.
                 connect(waiting.get(), "finished",
                         [path = paths.front(), mode](WebKitDownload*) { chmod(path.c_str(), mode); });
               });
}

gboolean handle_key(WebKitWebView* view, const GdkEventKey& event) {
  const auto is = [&](guint key, unsigned modifiers) {
    // Shift and Caps Lock turn the key value into a capital, hence the lower case. The mask drops
    // Caps Lock and Num Lock, but the remaining modifiers must match exactly, so Ctrl+Shift+R does
    // not reload.
    return gdk_keyval_to_lower(event.keyval) == key &&
           (event.state & gtk_accelerator_get_default_mod_mask()) == modifiers;
  };
  if (is(GDK_KEY_z, GDK_CONTROL_MASK)) {
    webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO);
  } else if (is(GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK) || is(GDK_KEY_y, GDK_CONTROL_MASK)) {
    webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO);
  } else if (is(GDK_KEY_r, GDK_CONTROL_MASK) || is(GDK_KEY_F5, 0)) {
    webkit_web_view_reload(view);
  } else {
    return GDK_EVENT_PROPAGATE;
  }
  return GDK_EVENT_STOP;
}

void prune(WebKitContextMenu* menu) {
  // Goes backwards because a removal shifts the items after it. The test comes before the
  // decrement, so an empty menu ends the loop at once and the unsigned index is never used after
  // wrapping.
  for (guint index = webkit_context_menu_get_n_items(menu); index-- > 0;) {
    auto* const item = webkit_context_menu_get_item_at_position(menu, index);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW: webkit_context_menu_remove(menu, item); break;
      default: break;
    }
  }
}

}  // namespace

void add_browser_habits(WebKitWebView* view, GtkWindow* window, mode_t user_mask) {
  // The signal belongs to the context, so this also covers downloads from other views that share
  // it.
  connect(webkit_web_view_get_context(view), "download-started",
          [window, user_mask](WebKitWebContext*, WebKitDownload* started) {
            connect(started, "decide-destination",
                    [window, user_mask](WebKitDownload* download, char* name) -> gboolean {
                      ask_where_to_save(window, download, name, user_mask);
                      // Tells WebKit that the destination is being taken care of; the download
                      // waits until the dialog's callback sets it or cancels.
                      return TRUE;
                    });
          });
  // After the view's own handler, so that only the keys that the page has passed over arrive.
  connect(
      view, "key-press-event",
      [](WebKitWebView* self, GdkEventKey* event) { return handle_key(self, *event); }, G_CONNECT_AFTER);
  connect(view, "context-menu",
          [](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*) -> gboolean {
            prune(menu);
            // Lets WebKit show the menu, now pruned; TRUE would suppress it.
            return FALSE;
          });
}

}  // namespace tavix::shell
