#include "shell/shell.h"

#include <sys/stat.h>

#include <tavix/base/log.h>

#include "shell/deep_links.h"
#include "system/server_origin.h"
#include "system/system_settings.h"

namespace tavix::shell {
namespace {

constexpr Log logger{"tavix_desktop::shell"};

constexpr auto own_workers_limit = 5s;

}  // namespace

Shell::Shell(GtkApplication* application, os::Path program, os::Path data_folder)
    : application_(application),
      program_(std::move(program)),
      data_folder_(std::move(data_folder)),
      services_(g_application_get_dbus_connection(G_APPLICATION(application))),
      key_grab_(main_thread_),
      window_(application, main_thread_, load_window_state(data_folder_), [this] { handle_close_request(); }),
      folder_dialog_(window_.get(), main_thread_) {}

Result<> Shell::start(const context::Deployment& deployment) {
  // The page's processes start with its loading, and come up while the back end is made. They keep the
  // page's storage in the data folder, with files that they make by the mode mask that they start with:
  // that is the user's alone, as the rest of the folder. No other thread makes files yet.
  const auto server_origin = system::read_server_origin(data_folder_);
  const mode_t user_mask = umask(S_IRWXG | S_IRWXO);
  view_.emplace(
      WebViewOptions{.data_folder = data_folder_,
                     .server_origin = server_origin,
                     .user_mask = user_mask,
                     .open_externally = [this](std::string url) { open_externally(std::move(url)); }},
      window_.get(), workers_, main_thread_);
  bridge_.emplace(view_->get(), server_origin, deployment, window_, main_thread_, workers_);
  view_->load_start_page();
  umask(user_mask);

  const desktop::Desktop desktop{window_,   services_, services_, folder_dialog_,
                                 services_, key_grab_, *this,     background_};
  app_ = TRY(app::App::create({.desktop = desktop, .deployment = deployment}));
  bridge_->serve(*app_);

  // No call of the page is read before the main loop runs, so none overtakes the start-up.
  app_->start();
  window_.show_with(GTK_WIDGET(view_->get()));
  tray_.emplace(data_folder_ / "tray", [this] { window_.present(); }, [this] { quit(); });
  workers_.post([this] {
    if (const auto registered = register_link_scheme(program_); !registered)
      logger.warn("could not register the link scheme: {}", registered.error().message());
  });
  return {};
}

void Shell::handle_launch(std::span<char* const> arguments) {
  if (const auto links = deep_links_in(arguments); !links.empty())
    app_->events().emit(system::deep_link_event, links);
  window_.present();
}

void Shell::handle_close_request() {
  if (!background_.enabled) return quit();
  window_.hide();
  workers_.post([this, state = window_.state()] { save_window_state(data_folder_, state); });
}

// Through the command, which knows what may be opened. The user clicked and waits: the window says why
// nothing opened.
void Shell::open_externally(std::string url) {
  app_->dispatch("open_external", json::Object{{"url", std::move(url)}}, {},
                 [this](const Result<std::string>& opened) {
                   if (opened) return;
                   logger.warn("could not open a link: {}", opened.error().message());
                   app_->events().emit(system::open_failed_event, opened.error().message());
                 });
}

void Shell::restart() {
  wants_restart_ = true;
  main_thread_.post([this] { quit(); });
}

void Shell::quit() {
  g_application_quit(G_APPLICATION(application_));
}

bool Shell::stop() {
  main_thread_.close();
  window_.hide();
  gdk_display_flush(gdk_display_get_default());

  const bool has_app_stopped = !app_ || app_->quit();
  workers_.request_stop();
  const bool has_shell_stopped = workers_.wait_until_idle(own_workers_limit);
  if (view_) save_window_state(data_folder_, window_.state());
  return has_app_stopped && has_shell_stopped;
}

}  // namespace tavix::shell
