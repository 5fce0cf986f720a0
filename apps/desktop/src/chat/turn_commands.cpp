/*
 * Connects the chat to the command table: it declares the events that turns emit, then adds the
 * commands that send a message, cancel a thread's turn and list the busy threads. Sending passes
 * the update gate, starts a turn and answers with the message's id; the reply's text is not part
 * of that answer.
 */
#include "chat/turn_commands.h"

#include "chat/events.h"
#include "chat/turns.h"
#include "ipc/command_table.h"
#include "updates/update_gate.h"

namespace tavix::chat {
namespace {

struct SentMessage {
  std::string message_id;

  static constexpr auto fields = json::fields("messageId", &SentMessage::message_id);
};

using Attachments = std::vector<chat_attachments::MissionAttachment>;

}  // namespace

// The handlers hold references to turns, running and gate, so all three must outlive the last call
// made through the table.
void add_turn_commands(ipc::CommandTable& table, Turns& turns, RunningThreads& running,
                       const updates::UpdateGate& gate) {
  table.declare(delta_event);
  table.declare(activity_event);
  table.declare(desktop_event);
  table.declare(done_event);
  table.declare(error_event);
  table.add("chat_send", {"threadId", "content", "model", "attachments"},
            [&](std::string thread_id, std::string content, std::optional<std::string> model,
                std::optional<Attachments> attachments) -> Result<SentMessage> {
              // Comes first, so that a refusal starts no turn.
              TRY(gate.require_up_to_date());
              // A missing model becomes an empty string, which the turn's preparation takes as a
              // wish for the bot's own model.
              auto started =
                  TRY(turns.start_turn({.thread_id = std::move(thread_id),
                                        .content = std::move(content),
                                        .model = std::move(model).value_or(""),
                                        .attachments = std::move(attachments).value_or(Attachments())}));
              return SentMessage{std::move(started.message_id)};
            });
  table.add("chat_thread_cancel", {"threadId"},
            [&](const std::string& thread_id) { return running.cancel(thread_id, stop_wait_limit); });
  table.add("chat_running_threads", {}, [&] { return running.thread_ids(); });
}

}  // namespace tavix::chat
