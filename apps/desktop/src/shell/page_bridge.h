#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "app/app.h"
#include "shell/glib.h"
#include "shell/main_window.h"
#include "shell/offered_files.h"
#include "shell/page.h"

namespace tavix::shell {

// The native end of window.__TAVIX__ (page_scripts/bridge.js).
//
// Any frame can post to a script message handler, and WebKit does not say which did. So the top frame of
// each allowed origin is given a secret, made at each launch, and every message must carry it. The page
// fetches what waits for it with a message of its own; nothing is ever evaluated in it.
//
// It is made before the application, so that the page can start loading while the application is made, and
// is then given it. The page's calls arrive through the main loop, and so never before that.
//
// For the main thread. It listens to the application's events, so it must outlive the application.
class PageBridge {
 public:
  PageBridge(WebKitWebView* view, const std::optional<std::string>& server_origin,
             const context::Deployment& deployment, MainWindow& window, MainThread& main_thread,
             Workers& workers);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Once, before the main loop runs.
  void serve(app::App& app);

  // Null between pages. Safe on any thread.
  std::shared_ptr<Page> page() const;

 private:
  Result<> receive(JSCValue* posted, WebKitScriptMessageReply* reply);
  void invoke(const std::shared_ptr<Page>& caller, json::Value message, const Answer& answer);
  void deliver();
  void replace_page(std::shared_ptr<Page> page);

  app::App* app_ = nullptr;
  MainWindow& window_;
  MainThread& main_thread_;
  OfferedFiles offered_files_;
  const std::string embedded_secret_;
  const std::string server_secret_;

  mutable std::mutex page_mutex_;
  std::shared_ptr<Page> page_;

  // Replies are made in a context of our own that lives as long as the bridge. WebKit drops the context of a
  // message soon after it was received; a held reply that kept it alive made this bridge the last to release
  // it, so that the engine was torn down in the middle of a delivery.
  const Object<JSCContext> replies_;
  // The page's request for its next messages, while there are none.
  std::optional<CHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref>> fetch_;
};

}  // namespace tavix::shell
