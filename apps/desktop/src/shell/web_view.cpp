#include "shell/web_view.h"

#include <tavix/base/log.h>
#include <tavix/os/environment.h>

#include "context/identity.h"
#include "shell/asset_scheme.h"
#include "shell/browser_habits.h"
#include "shell/web_painting.h"

namespace tavix::shell {
namespace {

constexpr Log logger{"tavix_desktop::shell"};

// The interface's own background, so that nothing flashes before it has loaded.
constexpr GdkRGBA background{12 / 255.0, 12 / 255.0, 16 / 255.0, 1};
// Keeps a page that dies while it loads from taking a whole processor.
constexpr auto reload_delay = 1s;

// WebKitWebDriver tells the program that it starts where to listen for it.
bool is_started_by_webdriver() {
  return os::environment_variable("WEBKIT_INSPECTOR_SERVER").has_value();
}

Object<WebKitWebContext> make_context(const os::Path& folder) {
  // WebKit makes what is missing of it by the mode mask.
  if (const auto made = os::create_private_folders(folder / "cache"); !made)
    logger.warn("could not make the page's storage: {}", made.error().message());
  const Object<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", folder.c_str(), "base-cache-directory", (folder / "cache").c_str(), nullptr));
  Object<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
  // Also keeps no page alive behind the one that is shown.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

Object<WebKitWebView> make_view(WebKitWebContext* context) {
  const Object<WebKitUserContentManager> content(webkit_user_content_manager_new());
  auto* const view = WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content.get(),
                   "is-controlled-by-automation", gboolean{is_started_by_webdriver()}, nullptr)));
  webkit_web_view_set_background_color(view, &background);
  set_features(webkit_web_view_get_settings(view), canvas_painting(gl_is_drawn_in_software()));
  return Object<WebKitWebView>(view);
}

}  // namespace

WebView::WebView(WebViewOptions options, GtkWindow* window, Workers& workers, MainThread& main_thread)
    : options_(std::move(options)), context_(make_context(options_.data_folder / "webview")) {
  serve_embedded_interface(context_.get(), workers, main_thread);
  if (is_started_by_webdriver()) accept_automation();
  view_ = make_view(context_.get());

  confine_navigation();
  add_browser_habits(get(), window, options_.user_mask);
  connect(get(), "create", [this](WebKitWebView*, WebKitNavigationAction* action) -> GtkWidget* {
    options_.open_externally(
        text_or_empty(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))));
    return nullptr;
  });
  connect(get(), "web-process-terminated",
          [this, &main_thread](WebKitWebView*, WebKitWebProcessTerminationReason) {
            logger.warn("the page's process ended; loading the page again");
            main_thread.post([this] { webkit_web_view_reload(get()); }, reload_delay);
          });
}

void WebView::load_start_page() {
  const auto address = options_.server_origin.value_or(std::string(context::embedded_origin)) + "/";
  webkit_web_view_load_uri(get(), address.c_str());
}

// WebKit hands out addresses in their normal form, in which the origin is always followed by a slash.
bool WebView::may_show(const char* address) const {
  const auto is_at = [text = text_or_empty(address)](std::string_view origin) {
    return text.starts_with(fmt::format("{}/", origin));
  };
  return is_at(context::embedded_origin) || (options_.server_origin && is_at(*options_.server_origin));
}

// The address of a link that the user follows in the top frame, to where it may not go. The user's browser
// takes it, as it takes the links that want a window of their own. A blob is the page's own, made to be
// saved, and stays with the view.
std::optional<std::string> WebView::leaving_link(WebKitPolicyDecision* decision) const {
  auto* const action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* const address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action) || may_show(address) ||
      text_or_empty(address).starts_with("blob:"))
    return std::nullopt;
  return text_or_empty(address);
}

// Frames may show anything, and only a response says which frame it is for.
void WebView::confine_navigation() {
  connect(get(), "decide-policy",
          [this](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
            if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
              auto link = leaving_link(decision);
              if (!link) return FALSE;
              webkit_policy_decision_ignore(decision);
              options_.open_externally(std::move(*link));
              return TRUE;
            }
            if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
            auto* const arrived = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_main_frame_main_resource(arrived) ||
                may_show(webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(arrived))))
              return FALSE;
            webkit_policy_decision_ignore(decision);
            return TRUE;
          });
  // An error page would take the interface's place as well.
  connect(get(), "load-failed", [this](WebKitWebView*, WebKitLoadEvent, char* address, GError*) -> gboolean {
    return !may_show(address);
  });
  // What needs no response, such as about:blank.
  connect(get(), "load-changed", [this](WebKitWebView* view, WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_COMMITTED && !may_show(webkit_web_view_get_uri(view))) load_start_page();
  });
}

void WebView::accept_automation() {
  webkit_web_context_set_automation_allowed(context_.get(), TRUE);
  connect(context_.get(), "automation-started", [this](WebKitWebContext*, WebKitAutomationSession* session) {
    const CHandle<WebKitApplicationInfo, webkit_application_info_unref> program(
        webkit_application_info_new());
    webkit_application_info_set_name(program.get(), std::string(context::product_name).c_str());
    webkit_automation_session_set_application_info(session, program.get());
    connect(session, "create-web-view", [this](WebKitAutomationSession*) { return get(); });
  });
}

}  // namespace tavix::shell
