/*
 * Links the script in the web page with the program. Incoming messages are checked by secret and
 * page id, then run as commands, pastes or drops. What goes back waits in the current Page until
 * the script's open fetch takes it, so a call's own reply is empty and its result follows under
 * the call's id. An "open" message puts a new Page in place of the last one, and the end of the
 * web process leaves none. Fetches belong to the main thread, while the current page has a lock,
 * so that events can look it up from elsewhere.
 */
#include "shell/page_bridge.h"

#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>

#include "context/grant.h"
#include "context/identity.h"
#include "embedded/page_scripts.h"
#include "shell/shell_commands.h"
#include "shell/web_painting.h"

namespace tavix::shell {
namespace {

constexpr std::size_t secret_size = 32;
// Well within the time after which WebKit releases the context of the messages it received.
constexpr Duration fetch_patience = 4s;

std::string make_secret() {
  return encode_hex(crypto::random_bytes(secret_size));
}

void add_bridge_script(WebKitUserContentManager* content, std::string_view origin, const std::string& secret,
                       const context::Deployment& deployment) {
  const json::Value launch =
      json::Object{{"origin", origin},
                   {"secret", secret},
                   {"links", json::Object{{"downloadPage", deployment.download_page},
                                          {"extensionStorePage", deployment.extension_store_page},
                                          {"chatgptUsagePage", deployment.chatgpt_usage_page}}},
                   {"softwareGl", gl_is_drawn_in_software()}};
  // One function encloses the parts, so they can use each other's names while these stay out of
  // the page's globals.
  std::string source = "(() => {\n'use strict';\n";
  for (const auto& part : page_scripts()) source += part.content;
  source += fmt::format("start({});\n}})();", launch.dump());
  // Injected at the start of the document, so it runs before the page's own scripts.
  const CHandle<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  const Object<JSCValue> value(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

PageBridge::PageBridge(WebKitWebView* view, const std::optional<std::string>& server_origin,
                       const context::Deployment& deployment, MainWindow& window, MainThread& main_thread,
                       Workers& workers)
    : window_(window),
      main_thread_(main_thread),
      offered_files_(GTK_WIDGET(view), workers),
      embedded_secret_(make_secret()),
      server_secret_(make_secret()) {
  auto* const content = webkit_web_view_get_user_content_manager(view);
  add_bridge_script(content, context::embedded_origin, embedded_secret_, deployment);
  if (server_origin) add_bridge_script(content, *server_origin, server_secret_, deployment);

  connect(content, "script-message-with-reply-received::tavix",
          [this](WebKitUserContentManager*, JSCValue* posted, WebKitScriptMessageReply* reply) -> gboolean {
            // Only a failure is answered here. After a success receive() has replied already, or
            // has kept the reply for later.
            if (const auto received = receive(posted, reply); !received)
              webkit_script_message_reply_return_error_message(reply, received.error().message().c_str());
            return TRUE;
          });
  // Comes after the signal is connected, so that no message arrives without a handler.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tavix", nullptr);
  connect(view, "web-process-terminated",
          [this](WebKitWebView*, WebKitWebProcessTerminationReason) { replace_page(nullptr); });
}

void PageBridge::serve(app::App& app) {
  // Must be set before a page invokes one of the program's commands, since invoke() passes them to
  // app_.
  app_ = &app;
  app.events().listen_to_all([this](std::string_view event, std::string_view payload) {
    if (const auto listener = page()) listener->publish(event, payload);
  });
}

std::shared_ptr<Page> PageBridge::page() const {
  const MutexLock lock(page_mutex_);
  // The caller's share keeps the page alive after it has been replaced; being closed, it then
  // drops what it is sent.
  return page_;
}

Result<> PageBridge::receive(JSCValue* posted, WebKitScriptMessageReply* reply) {
  constexpr std::string_view refused = "This page may not call the program.";
  if (!jsc_value_is_string(posted)) return fail(refused);
  auto message = TRY(json::parse(OwnedText(jsc_value_to_string(posted)).get()).context("invalid call: "));
  const auto secret = message["secret"].string_or();
  // The kind of page follows from the secret that matched, not from anything the message says
  // about itself.
  const bool is_embedded = crypto::equal_secrets(secret, embedded_secret_);
  if (!is_embedded && !crypto::equal_secrets(secret, server_secret_)) return fail(refused);

  const auto kind = message["kind"].string_or();
  const auto page_id = message["page"].string_or();
  if (kind == "open") {
    // Goes on below, where the new page passes the check and gets the empty reply. The callback
    // posts deliver() and does not call it, because it runs under the page's mutex, which
    // take_messages() needs too.
    replace_page(
        std::make_shared<Page>(page_id, is_embedded, [this] { main_thread_.post([this] { deliver(); }); }));
  }
  const auto caller = page();
  // A late message from an earlier load carries that load's id and is refused here.
  if (!caller || caller->id() != page_id || caller->is_embedded() != is_embedded) return fail(refused);

  auto* const context = jsc_value_get_context(posted);
  if (kind == "fetch") {
    auto& fetch = fetch_.emplace(Fetch{});
    fetch.context = retain(context);
    // A reference of our own lets the reply be used after this handler has returned.
    fetch.reply.reset(webkit_script_message_reply_ref(reply));
    fetch.number = ++fetches_;
    // Messages that wait already are answered at once. That empties fetch_, and no timer is
    // needed.
    deliver();
    if (fetch_) {
      main_thread_.post(
          [this, number = fetch_->number] {
            // The number keeps an old timer off a newer fetch. If fetch 1 is answered after one
            // second and fetch 2 follows, the timer of fetch 1 still fires at four seconds, finds
            // number 2 and does nothing.
            if (fetch_ && fetch_->number == number) answer_fetch("[]");
          },
          fetch_patience);
    }
    return {};
  }
  // Holds the page that made the call, not the current one, so a result that comes after a reload
  // does not reach the new page.
  const Answer answer = [caller, id = message["id"].as_int().value_or(0)](const Result<std::string>& result) {
    caller->answer(id, result);
  };
  if (kind == "invoke") invoke(caller, std::move(message), answer);
  if (kind == "paste") offered_files_.read_pasted(answer);
  if (kind == "drop") offered_files_.read_dropped(answer);
  // Sent without waiting for the outcome, which goes through the queue.
  reply_with(reply, context, "");
  return {};
}

void PageBridge::invoke(const std::shared_ptr<Page>& caller, json::Value message, const Answer& answer) {
  auto command = message["command"].string_or();
  // Moved, not copied: attachments make it large.
  auto arguments = message.find("args") != nullptr ? std::move(*message.find("args")) : json::Value();
  if (context::is_shell_command(command))
    return run_shell_command(command, arguments, *caller, window_, answer);

  const auto send_on_channel = [caller](std::string_view channel_id, std::string_view json) {
    return caller->send(fmt::format("channel://{}", channel_id), json);
  };
  app_->dispatch(std::move(command), std::move(arguments),
                 {.is_embedded_page = caller->is_embedded(),
                  .send_on_channel = send_on_channel,
                  .page_gone = caller->closed()},
                 answer);
}

void PageBridge::deliver() {
  if (!fetch_) return;
  // There is a page whenever a fetch is open: receive() stores a fetch only for the current page,
  // and replace_page() drops it before the page changes.
  const auto messages = page()->take_messages();
  // With nothing to deliver, the fetch stays open for the next message or its timer.
  if (!messages.empty()) answer_fetch(messages);
}

void PageBridge::answer_fetch(const std::string& messages) {
  reply_with(fetch_->reply.get(), fetch_->context.get(), messages);
  fetch_.reset();
}

void PageBridge::replace_page(std::shared_ptr<Page> page) {
  // The open fetch belongs to the old page and must not take messages meant for the new one.
  fetch_.reset();
  const MutexLock lock(page_mutex_);
  if (page_) page_->close();
  page_ = std::move(page);
}

}  // namespace tavix::shell
