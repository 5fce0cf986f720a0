/*
 * Turns a page's plugin call into a GTK dialog or a window action, and answers it with JSON text
 * or a failure. run_shell_command checks the grant, then either opens a dialog, whose callback
 * answers later, or passes the key to run_at_once, whose result is answered before the call
 * returns. The callbacks hold their own copy of the answer, because the caller's reference may be
 * gone when the dialog closes.
 */
#include "shell/shell_commands.h"

#include "context/grant.h"
#include "shell/dialogs.h"

namespace tavix::shell {
namespace {

FileQuestion open_question(const json::Value& options) {
  const bool wants_folder = options["directory"].as_bool().value_or(false);
  return {.action = wants_folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
          .title = options["title"].string_or(wants_folder ? "Select Folder" : "Open File"),
          .default_path = options["defaultPath"].string_or(),
          .multiple = options["multiple"].as_bool().value_or(false)};
}

FileQuestion save_question(const json::Value& options) {
  return {.action = GTK_FILE_CHOOSER_ACTION_SAVE,
          .title = options["title"].string_or("Save File"),
          .default_path = options["defaultPath"].string_or()};
}

// Answers a path, a list of them when several may be chosen, or null.
void ask(MainWindow& window, const FileQuestion& question, const Answer& answer) {
  choose_files(window.get(), question,
               [answer, as_list = question.multiple](const std::vector<std::string>& paths) {
                 // An empty list means that nothing was chosen. It has to be handled before
                 // front(), which is undefined on an empty vector.
                 if (paths.empty()) return answer("null");
                 // The shape follows the question and not the number of paths: one file picked
                 // where several were allowed still answers ["/a"], and otherwise "/a".
                 answer((as_list ? json::Value(paths) : json::Value(paths.front())).dump());
               });
}

Result<std::string> run_at_once(std::string_view key, const json::Value& arguments, Page& page,
                                MainWindow& window) {
  if (key == "plugin:event|listen") {
    page.listen(arguments["event"].string_or());
  } else if (key == "plugin:event|unlisten") {
    page.unlisten(arguments["event"].string_or());
  } else if (key == "plugin:window|close") {
    window.request_close();
  } else if (key == "plugin:window|minimize") {
    window.minimize();
  } else if (key == "plugin:window|toggle_maximize") {
    window.toggle_maximize();
  } else {
    // A key that was granted but has no branch here ends as a failure, so the page does not take
    // it for done.
    return fail("Command {} is not available", key);
  }
  // These commands have no result of their own, so success is JSON null.
  return "null";
}

}  // namespace

void run_shell_command(std::string_view key, const json::Value& arguments, Page& page, MainWindow& window,
                       const Answer& answer) {
  // This comes before every branch, so a refused key opens no dialog and touches neither the page
  // nor the window.
  if (const auto granted = context::check_grant(key, page.is_embedded()); !granted) {
    answer(fail(granted.error()));
  } else if (key == "plugin:dialog|open") {
    ask(window, open_question(arguments["options"]), answer);
  } else if (key == "plugin:dialog|save") {
    ask(window, save_question(arguments["options"]), answer);
  } else if (key == "plugin:dialog|message") {
    show_message(window.get(), arguments["title"].string_or(), arguments["message"].string_or(),
                 [answer] { answer("null"); });
  } else {
    answer(run_at_once(key, arguments, page, window));
  }
}

}  // namespace tavix::shell
