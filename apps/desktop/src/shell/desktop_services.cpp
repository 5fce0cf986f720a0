#include "shell/desktop_services.h"

#include <csignal>

#include <libnotify/notify.h>

#include <tavix/base/log.h>
#include <tavix/os/environment.h>

#include "context/identity.h"
#include "shell/glib.h"
#include "system/browsers.h"

namespace tavix::shell {
namespace {

constexpr Log logger{"tavix_desktop::shell"};

// How long a program that was handed an address has to refuse it. One still running then has taken it.
constexpr guint refusal_time_ms = 2000;

bool server_reads_markup() {
  GList* const capabilities = notify_get_server_caps();
  const bool found =
      g_list_find_custom(capabilities, "body-markup", reinterpret_cast<GCompareFunc>(g_strcmp0)) != nullptr;
  g_list_free_full(capabilities, g_free);
  return found;
}

// A program that we start is the user's, and outlives us: it gets its own descriptors only, and the
// default handling of the signals that we ignore.
void reset_for_child(gpointer) {
  // NOLINTNEXTLINE(cert-err33-c): SIGPIPE always takes its default.
  std::signal(SIGPIPE, SIG_DFL);
}

// Whether `command` took the address: it ended well, or it still runs after a moment. Waits on a main
// context of this thread's own, which nothing else uses.
bool hand_over(const std::vector<std::string>& command) {
  std::vector<const char*> arguments;
  for (const auto& argument : command) arguments.push_back(argument.c_str());
  arguments.push_back(nullptr);
  const Object<GSubprocessLauncher> launcher(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
  g_subprocess_launcher_set_child_setup(launcher.get(), reset_for_child, nullptr, nullptr);
  ErrorSlot error;
  const Object<GSubprocess> child(
      g_subprocess_launcher_spawnv(launcher.get(), arguments.data(), error.out()));
  if (!child) {
    logger.debug("could not start {}: {}", command.front(), error.failure().error().message());
    return false;
  }

  struct Waiting {
    bool has_settled = false;
    bool has_refused = false;
  } waiting;
  const CHandle<GMainContext, g_main_context_unref> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  const Object<GCancellable> giving_up(g_cancellable_new());
  g_subprocess_wait_async(
      child.get(), giving_up.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& outcome = *static_cast<Waiting*>(data);
        // Cancelled: it still runs.
        if (g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr))
          outcome.has_refused = !g_subprocess_get_successful(G_SUBPROCESS(source));
        outcome.has_settled = true;
      },
      &waiting);
  const CHandle<GSource, g_source_unref> timer(g_timeout_source_new(refusal_time_ms));
  g_source_set_callback(
      timer.get(),
      [](gpointer cancellable) {
        g_cancellable_cancel(G_CANCELLABLE(cancellable));
        return G_SOURCE_REMOVE;
      },
      giving_up.get(), nullptr);
  g_source_attach(timer.get(), context.get());
  while (!waiting.has_settled) g_main_context_iteration(context.get(), TRUE);
  g_source_destroy(timer.get());
  g_main_context_pop_thread_default(context.get());
  if (waiting.has_refused) logger.debug("{} did not open the address", command.front());
  return !waiting.has_refused;
}

// As the desktop itself does: the default handler, xdg-open, and then the programs that BROWSER names.
bool open_somewhere(const std::string& url) {
  ErrorSlot error;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out())) return true;
  logger.debug("the desktop has no default program for the address: {}", error.failure().error().message());
  if (hand_over({"xdg-open", url})) return true;
  const auto browsers = os::environment_variable("BROWSER").value_or("");
  for (const auto& command : system::browser_commands(browsers, url))
    if (hand_over(command)) return true;
  return false;
}

}  // namespace

Result<> DesktopServices::notify(const std::string& title, const std::string& body) {
  const std::scoped_lock lock(notifying_);
  if (!notify_is_initted()) notify_init(std::string(context::product_name).c_str());

  // The body may quote a model, whose words must not turn into links or images.
  const OwnedText plain(server_reads_markup() ? g_markup_escape_text(body.c_str(), -1)
                                              : g_strdup(body.c_str()));
  const std::string identifier(context::identifier);
  const Object<NotifyNotification> notification(
      notify_notification_new(title.c_str(), plain.get(), identifier.c_str()));
  notify_notification_set_hint(notification.get(), "desktop-entry", g_variant_new_string(identifier.c_str()));
  if (ErrorSlot error; !notify_notification_show(notification.get(), error.out())) return error.failure();
  return {};
}

Result<> DesktopServices::open_url(const std::string& url) {
  if (!open_somewhere(url)) return fail(system::nothing_opens(url));
  return {};
}

Result<> DesktopServices::open_folder(const std::string& path) {
  ErrorSlot error;
  const OwnedText url(g_filename_to_uri(path.c_str(), nullptr, error.out()));
  if (!url) return error.failure();
  if (!open_somewhere(url.get())) return fail("Nothing on this computer could open the folder {}.", path);
  return {};
}

// The launcher interface that Plasma and the common docks listen to.
void DesktopServices::set_badge(std::uint32_t count) {
  if (bus_ == nullptr) return;
  const auto entry = fmt::format("application://{}.desktop", context::identifier);
  GVariant* const update = g_variant_new_parsed("(%s, {'count': <%x>, 'count-visible': <%b>})", entry.c_str(),
                                                gint64{count}, gboolean{count > 0});
  g_dbus_connection_emit_signal(bus_, nullptr, "/com/tavix/desktop", "com.canonical.Unity.LauncherEntry",
                                "Update", update, nullptr);
}

}  // namespace tavix::shell
