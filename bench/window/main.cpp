// The least that a WebKitGTK window costs: one view in one window, showing an empty page. The window
// benchmarks compare the program with it. Like the program, it lets WebKitWebDriver drive it.
#include <webkit2/webkit2.h>

namespace {

constexpr int width = 1440;
constexpr int height = 900;

WebKitWebView* view = nullptr;

WebKitWebView* hand_over_view(WebKitAutomationSession*, gpointer) {
  return view;
}

void accept_session(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", reinterpret_cast<GCallback>(hand_over_view), nullptr);
}

}  // namespace

int main(int count, char** arguments) {
  gtk_init(&count, &arguments);
  WebKitWebContext* const context = webkit_web_context_new();
  const bool is_driven = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  if (is_driven) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", reinterpret_cast<GCallback>(accept_session), nullptr);
  }
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "is-controlled-by-automation", is_driven, nullptr));

  GtkWidget* const window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "empty");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", reinterpret_cast<GCallback>(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  // Notes when the page was first drawn, for the benchmark to read.
  webkit_web_view_load_html(view,
                            "<!doctype html><title>empty</title><script>addEventListener('load', () => "
                            "requestAnimationFrame(() => { window.shownAt = Date.now(); }));</script>",
                            "about:blank");
  gtk_main();
  return 0;
}
