#include "approval/approval_broker.h"
#include "chat/commands/commands.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

// What the window expects from a system that can capture its screen.
struct Screenshot {
  std::string mime;
  std::string base64;

  static constexpr auto fields = json::fields("mime", &Screenshot::mime, "base64", &Screenshot::base64);
};

}  // namespace

void add_approval_commands(ipc::CommandTable& table, approval::ApprovalBroker& approvals) {
  // The id is that of the request, or of the task that waits for it.
  table.add(
      "chat_decide", {"taskId", "approved"}, [&](const std::string& task_id, bool approved) -> Result<bool> {
        const auto id = TRY(Uuid::parse(task_id).context("invalid task id: "));
        const auto decision = approved ? core::ApprovalDecision::Approve : core::ApprovalDecision::Reject;
        return approvals.resolve_request(id, decision) || approvals.resolve(id, decision);
      });

  table.add("chat_screenshot", {},
            []() -> Result<Screenshot> { return fail("screen capture is only available on macOS today"); });
}

}  // namespace tavix::chat
