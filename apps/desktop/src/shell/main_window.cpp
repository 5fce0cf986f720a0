/*
 * Builds the program's window, keeps a record of its size, place and maximized state, and puts it
 * back where it was. Window events schedule note_geometry(), which writes the record;
 * restore_place() reads the position back when the window is made and before it is shown again.
 * present() may come from another thread because it posts its work, and is_focused() because it
 * reads an atomic flag that a signal handler keeps up to date.
 */
#include "shell/main_window.h"

#include <algorithm>

#include "context/identity.h"
#include "embedded/icons.h"
#include "shell/glib.h"

// Last, because Xlib's macros take common words.
#include <gdk/gdkx.h>

namespace tavix::shell {
namespace {

constexpr int min_width = 1024;
constexpr int min_height = 700;
constexpr int max_side = 16384;

Object<GdkPixbuf> load_icon() {
  const auto png = icons().at("128x128.png");
  // The stream reads the icon's bytes in place, without a copy, so they have to outlast it.
  const Object<GInputStream> stream(
      g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr));
  // Null when the picture cannot be decoded; the constructor then sets no icon.
  return Object<GdkPixbuf>(gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr));
}

bool is_on_a_monitor(const GdkRectangle& area) {
  auto* const display = gdk_display_get_default();
  for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
    GdkRectangle monitor{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, index), &monitor);
    // Any overlap will do. With a work area of 1920x1040 at 0,0, a window at x = 1900 still shows
    // 20 columns and counts, while one at x = 1920 does not.
    if (gdk_rectangle_intersect(&area, &monitor, nullptr)) return true;
  }
  return false;
}

// Window managers give the focus only to a request that is newer than the user's last input.
guint32 present_time(GtkWindow* window) {
  // There is a GdkWindow only once the window is realized, so present() shows it before asking for
  // the time.
  auto* const native = gtk_widget_get_window(GTK_WIDGET(window));
  return GDK_IS_X11_WINDOW(native) ? gdk_x11_get_server_time(native) : GDK_CURRENT_TIME;
}

}  // namespace

MainWindow::MainWindow(GtkApplication* application, MainThread& main_thread, const WindowState& state,
                       const std::function<void()>& on_close_request)
    : main_thread_(main_thread), window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), state_(state) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  gtk_window_set_application(window_, application);
  gtk_window_set_title(window_, std::string(context::product_name).c_str());
  if (const auto icon = load_icon()) gtk_window_set_default_icon(icon.get());

  // A stored size may be out of range: a width of 0 becomes 1024, and one of 20000 becomes 16384.
  state_.width = std::clamp(state_.width, min_width, max_side);
  state_.height = std::clamp(state_.height, min_height, max_side);
  gtk_window_set_default_size(window_, state_.width, state_.height);
  restore_place();
  // The ordinary size and place are set first, so that there is something to return to when the
  // user unmaximizes.
  if (state_.maximized) gtk_window_maximize(window_);

  connect(window_, "delete-event", [on_close_request](GtkWidget*, GdkEvent*) -> gboolean {
    on_close_request();
    // Stops GTK's default, which would destroy the window.
    return GDK_EVENT_STOP;
  });
  connect(window_, "notify::is-active",
          [this](GObject*, GParamSpec*) { is_focused_ = gtk_window_is_active(window_); });
  for (const auto* change : {"configure-event", "window-state-event"}) {
    connect(window_, change, [this](GtkWidget*, GdkEvent*) -> gboolean {
      // Maximizing arrives as two events; between them the window looks like a large ordinary one.
      main_thread_.post([this] { note_geometry(); }, 100ms);
      // GTK's own handlers still need the event.
      return GDK_EVENT_PROPAGATE;
    });
  }
}

MainWindow::~MainWindow() {
  // GTK holds the reference to a toplevel, so it is destroyed and not unreferenced.
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::show_with(GtkWidget* content) {
  gtk_widget_set_size_request(content, min_width, min_height);
  gtk_container_add(GTK_CONTAINER(window_), content);
  gtk_widget_grab_focus(content);
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void MainWindow::present() {
  main_thread_.post([this] {
    // Only a hidden window is moved, since the window manager may place it afresh when it is
    // mapped. One that is visible stays where the user put it.
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) restore_place();
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_deiconify(window_);
    gtk_window_present_with_time(window_, present_time(window_));
  });
}

void MainWindow::hide() {
  // Has to come before hiding, as note_geometry() skips a window that is not visible.
  note_geometry();
  gtk_widget_hide(GTK_WIDGET(window_));
}

void MainWindow::request_close() {
  gtk_window_close(window_);
}

void MainWindow::minimize() {
  gtk_window_iconify(window_);
}

void MainWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

// The monitor that the window was on may be gone; the window manager then finds it a place.
void MainWindow::restore_place() {
  if (!state_.x || !state_.y) return;
  if (is_on_a_monitor({*state_.x, *state_.y, state_.width, state_.height}))
    gtk_window_move(window_, *state_.x, *state_.y);
}

void MainWindow::note_geometry() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  const auto flags = gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window_)));
  // The size of a minimized or full-screen window is not its ordinary one, so the last record
  // stands.
  if ((flags & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_FULLSCREEN)) != 0) return;
  state_.maximized = gtk_window_is_maximized(window_);
  // Only the flag changes. A window noted at 1200x800 and then maximized keeps 1200x800 as the
  // size to go back to.
  if (state_.maximized) return;
  gtk_window_get_size(window_, &state_.width, &state_.height);
  // emplace() gives both optionals a value for GTK to write into, so x and y are set together, as
  // restore_place() needs.
  gtk_window_get_position(window_, &state_.x.emplace(), &state_.y.emplace());
}

}  // namespace tavix::shell
