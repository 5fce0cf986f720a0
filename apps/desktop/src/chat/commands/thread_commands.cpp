/*
 * Registers the commands that create and list threads, list messages, return the files of a
 * message and export a thread as a transcript. Attachments are the only answer put together here
 * with checks of its own: the message's payload says how many files there should be, and the
 * stored files must agree. The handlers refer to the store, which must outlive the table.
 */
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>

#include "chat/commands/commands.h"
#include "chat/thread_views.h"
#include "chat_attachments/attachments.h"
#include "chat_store/bots.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

using chat_attachments::MissionAttachment;

// All the files that the message names, or none.
Result<std::vector<MissionAttachment>> load_attachments(ChatStore& store, std::string_view thread_id,
                                                        std::string_view message_id) {
  constexpr std::string_view unavailable = "Saved attachments are unavailable.";

  auto saved = TRY(store.messages().message_attachments(thread_id, message_id));
  const auto count = chat_attachments::payload_attachment_count(saved.payload);
  // If the payload names three files and two are stored, the whole request fails, so that the
  // caller does not take a part for the whole.
  if (count == 0 || count > chat_attachments::max_files || count != saved.files.size())
    return fail(unavailable);

  std::vector<MissionAttachment> attachments;
  for (auto& file : saved.files) {
    // Bytes already in base64 are passed on as text, so they must be valid UTF-8; whether they
    // decode is not checked.
    if (file.bytes.empty() || (file.is_base64 && !text::is_valid_utf8(file.bytes))) return fail(unavailable);
    // Both kinds leave here as base64: stored base64 is moved as it is, and raw bytes are encoded,
    // so "hi" becomes "aGk=".
    attachments.push_back(
        {.name = std::move(file.name),
         .mime_type = std::move(file.mime_type),
         .content_base64 = file.is_base64 ? std::move(file.bytes) : encode_base64(file.bytes)});
  }
  return attachments;
}

}  // namespace

void add_thread_commands(ipc::CommandTable& table, ChatStore& store) {
  table.add("chat_thread_create", {"botId"}, [&](const std::string& bot_id) -> Result<Thread> {
    // Called only for its failure: if the bot cannot be read, no thread is created for it.
    TRY(store.bots().get_bot(bot_id));
    return store.threads().create_thread(bot_id, "");
  });

  table.add("chat_threads_list", {"botId"},
            [&](const std::string& bot_id) { return store.threads().list_threads(bot_id); });

  table.add("chat_messages_list", {"threadId"},
            [&](const std::string& thread_id) { return store.messages().list_messages(thread_id); });

  table.add("chat_message_attachments", {"threadId", "messageId"},
            [&](const std::string& thread_id, const std::string& message_id) {
              return load_attachments(store, thread_id, message_id);
            });

  table.add("chat_export", {"threadId"}, [&](const std::string& thread_id) -> Result<std::string> {
    const auto thread = TRY(store.threads().get_thread(thread_id));
    const auto messages = TRY(store.messages().list_messages(thread_id));
    return render_thread_transcript(thread, messages);
  });
  table.answer_as_stored({"chat_thread_create", "chat_threads_list", "chat_messages_list",
                          "chat_message_attachments", "chat_export"});
}

}  // namespace tavix::chat
