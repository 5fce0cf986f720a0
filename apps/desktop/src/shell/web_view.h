#pragma once

#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include <tavix/base/workers.h>
#include <tavix/os/files.h>

#include "shell/glib.h"
#include "shell/main_thread.h"

namespace tavix::shell {

struct WebViewOptions {
  os::Path data_folder;
  // What server.txt names; the view then opens there.
  std::optional<std::string> server_origin;
  // The file mode mask that the user's own files are made with; the page's processes have a narrower one.
  mode_t user_mask = 022;
  // Given the address of a page that wants a window of its own, or of a link that leaves the interface.
  std::function<void(std::string url)> open_externally;
};

// The browser inside the window. Its top frame shows the embedded interface or the server's, and nothing
// else. For the main thread.
class WebView {
 public:
  WebView(WebViewOptions options, GtkWindow* window, Workers& workers, MainThread& main_thread);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView() { gtk_widget_destroy(GTK_WIDGET(get())); }

  void load_start_page();

  WebKitWebView* get() const { return view_.get(); }

 private:
  bool may_show(const char* address) const;
  std::optional<std::string> leaving_link(WebKitPolicyDecision* decision) const;
  void confine_navigation();
  void accept_automation();

  const WebViewOptions options_;
  Object<WebKitWebContext> context_;
  Object<WebKitWebView> view_;
};

}  // namespace tavix::shell
