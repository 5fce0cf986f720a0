// The computer that a thread has chosen, and its live view.
#include <tavix/base/text.h>

#include "chat/commands/cloud_desktop.h"
#include "chat/commands/commands.h"
#include "chat/desktop_registry.h"
#include "chat_store/threads.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

// What the window needs to show a computer: its kind, and the address of the page.
struct LiveView {
  ComputerKind kind = ComputerKind::Vm;
  std::string url;

  static constexpr auto fields = json::fields("kind", &LiveView::kind, "url", &LiveView::url);
};

// Only the thread's own choice counts: one that follows its bot has no view here.
Result<std::optional<LiveView>> live_view(ChatStore& store, const DesktopRegistry& desktops,
                                          const std::string& thread_id) {
  const auto thread = TRY(store.threads().get_thread(thread_id));
  // Read for every kind of computer, so a bot that cannot be read fails the view of a local VM
  // too.
  const auto cloud_sandbox = TRY(store.bots().get_bot(thread.bot_id)).sandbox.e2b;

  std::optional<std::string> url;
  if (thread.environment == ComputerKind::Vm) {
    // Stays empty when no desktop is registered for the thread, for example after a release.
    url = desktops.live_view_url(thread_id);
  } else if (thread.environment == ComputerKind::E2b && !cloud_sandbox.sandbox_id.empty()) {
    url = fmt::format("/novnc/tavix.html?host={}&path=websockify&scale=1&secure=1",
                      cloud_desktop_host(cloud_sandbox));
  }
  // No view is an ordinary answer and not a failure; the caller receives null. The host, an unset
  // choice and a cloud choice without a sandbox id all end here.
  if (!url) return std::nullopt;
  return LiveView{thread.environment, std::move(*url)};
}

}  // namespace

void add_thread_computer_commands(ipc::CommandTable& table, ChatStore& store, DesktopRegistry& desktops) {
  table.add("chat_thread_environment_set", {"threadId", "environment"},
            [&](const std::string& thread_id, const std::string& environment) -> Result<Thread> {
              // Trimmed first, so " vm " is read as "vm"; a name that matches no kind is refused
              // before anything is written.
              const auto kind = enum_from_name<ComputerKind>(text::trim(environment));
              if (!kind) return fail("environment must be host, e2b, vm, or empty");
              TRY(store.threads().set_thread_environment(thread_id, *kind));
              // Read again after the change, so the answer shows the thread as it is now stored.
              return store.threads().get_thread(thread_id);
            });

  table.add("chat_thread_live_view", {"threadId"},
            [&](const std::string& thread_id) { return live_view(store, desktops, thread_id); });

  // Drops the registry's entry only. The thread keeps its choice of computer, and the relay runs
  // on while anyone else holds it.
  table.add("chat_thread_desktop_release", {"threadId"},
            [&](const std::string& thread_id) { desktops.remove(thread_id); });
}

}  // namespace tavix::chat
