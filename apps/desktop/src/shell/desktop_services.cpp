#include "shell/desktop_services.h"

#include <libnotify/notify.h>

#include "context/identity.h"
#include "shell/glib.h"

namespace tavix::shell {
namespace {

bool server_reads_markup() {
  GList* const capabilities = notify_get_server_caps();
  const bool found =
      g_list_find_custom(capabilities, "body-markup", reinterpret_cast<GCompareFunc>(g_strcmp0)) != nullptr;
  g_list_free_full(capabilities, g_free);
  return found;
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
  if (ErrorSlot error; !g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out()))
    return error.failure();
  return {};
}

Result<> DesktopServices::open_folder(const std::string& path) {
  ErrorSlot error;
  const OwnedText url(g_filename_to_uri(path.c_str(), nullptr, error.out()));
  if (!url) return error.failure();
  return open_url(url.get());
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
