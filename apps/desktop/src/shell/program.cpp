#include "shell/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <glib-unix.h>
#include <sys/file.h>

#include <tavix/base/log.h>
#include <tavix/os/environment.h>

#include "context/identity.h"
#include "shell/shell.h"
#include "shell/web_painting.h"

namespace tavix::shell {
namespace {

constexpr Log logger{"tavix_desktop"};

// A launch on another session bus, or without one, does not find the running instance. It must not open
// the same data: it would take the other's work for the remains of a crash. Nothing when another holds it.
Result<std::optional<os::Descriptor>> lock_data_folder(const os::Path& folder) {
  auto lock = TRY(os::Descriptor::adopt(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return std::nullopt;
  return lock;
}

// What the person can do about a start that was refused, beside the reason, which names the fault.
std::string advice_for(std::string_view reason) {
  const auto name = context::product_name;
  const auto folder = os::data_home().ok();
  const auto place = folder ? (*folder / context::identifier).string() : "your home folder";
  if (reason.ends_with("is already running in another session"))
    return fmt::format("Quit {} in the other session, then start it here again.", name);
  if (reason.contains("applied by a newer version")) {
    return fmt::format("Its data in {} was last used by a newer version of {}. Install that version again.",
                       place, name);
  }
  for (const std::string_view full : {"No space left on device", "disk is full", "Disk quota exceeded"}) {
    if (reason.contains(full))
      return fmt::format("The disk that holds {} is full. Free some space on it, then start {} again.", place,
                         name);
  }
  // The folder is sound then, and checking it would not help: one of its files is not.
  const auto put_back = [&](std::string_view held) {
    return fmt::format(
        "put a saved copy of it in its place, or move it out of that folder and {} starts without {}. "
        "Then start {} again.",
        name, held, name);
  };
  if (reason.starts_with("chat store init failed:") &&
      (reason.contains("file is not a database") || reason.contains("database disk image is malformed")))
    return fmt::format("The file chat.db in {} is damaged: {}", place, put_back("your agents and missions"));
  // Its cause went to the log, not into the sentence.
  if (reason == "Could not access announcement history.") {
    return fmt::format(
        "{} could not open the file announcements.db in {}; its log, in logs there, says why. If the file is "
        "damaged, {}",
        name, place, put_back("past announcements and plans"));
  }
  return fmt::format(
      "{} keeps its data in {}. Make sure that it is a folder of yours, that you can read and write, "
      "then start {} again.",
      name, place, name);
}

// Started from a menu, the user sees no standard error, so a display shows the refusal too, with what to do
// about it. Waits for them.
void show_refusal(const std::string& reason) {
  if (gdk_display_get_default() == nullptr) return;
  // Like the window.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  auto* const dialog = gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_ERROR,
                                              GTK_BUTTONS_OK, "%s", reason.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", advice_for(reason).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(context::product_name).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void start_log(const os::Path& data_folder) {
  const auto folder = data_folder / "logs";
  // Without the folder the log cannot open its file, and says so on the console.
  os::create_private_folders(folder).ignore();
  configure_log({.console = LogOutputs::Console::StandardOutput, .file = folder / "tavix.log"});
}

// GApplication's signals, which only the first instance receives.
class Instance {
 public:
  Instance(GtkApplication* application, const context::Deployment& deployment) {
    connect(application, "startup", [=, this, &deployment](GApplication*) {
      if (const auto started = start(application, deployment); !started) {
        refuse(started.error().message());
        g_application_quit(G_APPLICATION(application));
      }
    });
    connect(application, "command-line", [this](GApplication*, GApplicationCommandLine* launch) {
      if (has_failed_) return EXIT_FAILURE;
      int count = 0;
      const CHandle<char*, g_strfreev> arguments(g_application_command_line_get_arguments(launch, &count));
      shell_->handle_launch({arguments.get(), static_cast<std::size_t>(count)});
      return EXIT_SUCCESS;
    });
  }

  // For when the main loop has ended.
  int finish(int exit_code) {
    if (has_failed_) exit_code = EXIT_FAILURE;
    if (!shell_) return exit_code;
    const bool has_stopped = shell_->stop();
    const bool wants_restart = shell_->wants_restart();
    if (has_stopped) {
      shell_.reset();
    } else {
      logger.error("a worker did not stop");
    }
    if (wants_restart) {
      execl(program_.c_str(), program_.c_str(), nullptr);
      logger.error("could not start again: {}", os::fail_system().error().message());
      exit_code = EXIT_FAILURE;
    }
    if (!has_stopped) std::_Exit(exit_code);
    return exit_code;
  }

 private:
  Result<> start(GtkApplication* application, const context::Deployment& deployment) {
    program_ = TRY(os::own_executable());
    const auto data_folder = TRY(context::app_data_dir());
    data_lock_ = TRY(lock_data_folder(data_folder));
    if (!data_lock_) return fail("{} is already running in another session", context::product_name);
    start_log(data_folder);
    has_log_started_ = true;
    logger.info("{} {} is starting", context::product_name, context::version());

    const auto quit = [](gpointer running) -> gboolean {
      g_application_quit(G_APPLICATION(running));
      return G_SOURCE_CONTINUE;
    };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, quit, application);
    return shell_.emplace(application, program_, data_folder).start(deployment);
  }

  // Every refusal goes to standard error, where the log may have gone elsewhere by now, with what to do about
  // it, and to a display.
  void refuse(const std::string& reason) {
    logger.error("{}", reason);
    if (has_log_started_) fmt::print(stderr, "{}\n", reason);
    fmt::print(stderr, "{}\n", advice_for(reason));
    has_failed_ = true;
    // Nothing half made stays behind the dialog, such as a page that calls a program that is not there.
    if (shell_ && shell_->stop()) shell_.reset();
    show_refusal(reason);
  }

  os::Path program_;
  // Empty until it is held.
  std::optional<os::Descriptor> data_lock_;
  std::optional<Shell> shell_;
  bool has_failed_ = false;
  bool has_log_started_ = false;
};

}  // namespace

int run_program(std::span<char*> command_line, const context::Deployment& deployment) {
  choose_web_painting();
  os::ignore_broken_pipes();
  const std::string identifier(context::identifier);
  // The desktop matches the window to our entry, and so to its icon, by this name.
  g_set_prgname(identifier.c_str());
  g_set_application_name(std::string(context::product_name).c_str());

  const Object<GtkApplication> application(
      gtk_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  Instance instance(application.get(), deployment);
  return instance.finish(g_application_run(G_APPLICATION(application.get()),
                                           static_cast<int>(command_line.size()), command_line.data()));
}

}  // namespace tavix::shell
