/*
 * Shows GTK's native file chooser and a plain message box, and hands the outcome to a callback
 * once the user responds. Both calls return as soon as the dialog is up; the rest happens in its
 * "response" handler, which holds its own copy of the callback, so the caller's may be gone by
 * then. The outcome is read and passed on before the dialog is let go.
 */
#include "shell/dialogs.h"

#include <tavix/os/files.h>

#include "shell/glib.h"

namespace tavix::shell {
namespace {

void start_at(GtkFileChooser* chooser, const FileQuestion& question) {
  const os::Path path = question.default_path;
  const bool is_saving = question.action == GTK_FILE_CHOOSER_ACTION_SAVE;
  // To save "/home/a/x.txt" the folder is "/home/a" and the suggested name "x.txt". A bare "x.txt"
  // has an empty parent, which is not absolute, so the dialog starts in the home directory.
  const auto folder = is_saving ? path.parent_path() : path;
  // Left alone, it starts among the recent files, where no folder can be chosen.
  gtk_file_chooser_set_current_folder(chooser, folder.is_absolute() ? folder.c_str() : g_get_home_dir());
  if (is_saving) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  GSList* const names = gtk_file_chooser_get_filenames(chooser);
  std::vector<std::string> paths;
  for (const GSList* name = names; name != nullptr; name = name->next)
    paths.emplace_back(static_cast<const char*>(name->data));
  // The list and the names in it belong to the caller, and the names have been copied by now.
  g_slist_free_full(names, g_free);
  return paths;
}

}  // namespace

void choose_files(GtkWindow* parent, const FileQuestion& question,
                  const std::function<void(std::vector<std::string>)>& answer) {
  // GTK does not keep a native dialog alive as it does a toplevel widget. The reference made here
  // lasts until the response handler drops it.
  auto* const dialog =
      gtk_file_chooser_native_new(question.title.c_str(), parent, question.action, nullptr, nullptr);
  auto* const chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, question.multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  start_at(chooser, question);

  connect(dialog, "response", [chooser, answer](GtkNativeDialog* answered, int response) {
    answer(response == GTK_RESPONSE_ACCEPT ? chosen_paths(chooser) : std::vector<std::string>());
    g_object_unref(answered);
  });
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_message(GtkWindow* parent, const std::string& title, const std::string& message,
                  const std::function<void()>& closed) {
  // The text goes in through "%s", as a percent sign in it would otherwise be read as a format.
  auto* const dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                              "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  connect(dialog, "response", [closed](GtkWidget* answered, int) {
    closed();
    gtk_widget_destroy(answered);
  });
  gtk_widget_show(dialog);
}

}  // namespace tavix::shell
