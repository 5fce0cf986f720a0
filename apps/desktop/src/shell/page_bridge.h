#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include <tavix/base/mutex.h>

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

  mutable Mutex page_mutex_;
  std::shared_ptr<Page> page_ GUARDED_BY(page_mutex_);

  // The page's request for its next messages, while there are none. Its answer is made in the context of the
  // request, WebKit's own for the messages it receives: a value of another engine's context gets its strings
  // into WebKit's tables, and their engine's collector then frees them under WebKit. WebKit releases that
  // context some seconds after the last message, so a request is answered within `fetch_patience`, if need be
  // with no messages; the page then asks again and keeps the context in use.
  struct Fetch {
    Object<JSCContext> context;
    CHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
    std::uint64_t number = 0;
  };
  void answer_fetch(const std::string& messages);

  std::optional<Fetch> fetch_;
  std::uint64_t fetches_ = 0;
};

}  // namespace tavix::shell
