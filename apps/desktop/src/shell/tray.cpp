/*
 * Builds the tray indicator and its two-item menu. The icon is written to disk first, then the
 * indicator is made with that folder as its icon path, and it is shown only when the menu is
 * complete.
 */
#include "shell/tray.h"

#include "context/identity.h"
#include "embedded/icons.h"

namespace tavix::shell {
namespace {

// Both the file's stem and the name that the indicator looks up, so the two must stay equal: the
// file is tavix-tray.png.
constexpr const char* icon_name = "tavix-tray";

GtkWidget* add_item(GtkWidget* menu, const char* label, std::function<void()> action) {
  auto* const item = gtk_menu_item_new_with_label(label);
  connect(item, "activate", [action = std::move(action)](GtkMenuItem*) { action(); });
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

}  // namespace

Tray::Tray(const os::Path& icon_folder, std::function<void()> on_open, std::function<void()> on_quit) {
  // Without the file the tray shows a stock icon, and the menu still works.
  os::create_private_folders(icon_folder).ignore();
  os::replace_file(icon_folder / fmt::format("{}.png", icon_name), icons().at("64x64.png")).ignore();

  const std::string name(context::product_name);
  indicator_.reset(app_indicator_new_with_path(
      name.c_str(), icon_name, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_folder.c_str()));
  auto* const menu = gtk_menu_new();
  auto* const open = add_item(menu, "Open tavix", std::move(on_open));
  add_item(menu, "Quit", std::move(on_quit));
  gtk_widget_show_all(menu);

  app_indicator_set_title(indicator_.get(), name.c_str());
  app_indicator_set_menu(indicator_.get(), GTK_MENU(menu));
  // A secondary click, usually the middle button, activates this item without opening the menu.
  app_indicator_set_secondary_activate_target(indicator_.get(), open);
  // A new indicator is passive, and so hidden, until this call.
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
}

}  // namespace tavix::shell
