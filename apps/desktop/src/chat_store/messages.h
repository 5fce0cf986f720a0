#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"

namespace tavix {

enum class MessageRole { User, Assistant };

constexpr auto enum_names(MessageRole) {
  return names<MessageRole>({{MessageRole::User, "user"}, {MessageRole::Assistant, "assistant"}});
}

// Chat is the conversation itself; the others are the activity lines between its messages.
enum class MessageKind { Chat, Tool, Approval };

constexpr auto enum_names(MessageKind) {
  using enum MessageKind;
  return names<MessageKind>({{Chat, "chat"}, {Tool, "tool"}, {Approval, "approval"}});
}

namespace sql {
class Transaction;
}

struct NewUsage;

struct Message {
  std::string id;
  std::string thread_id;
  MessageRole role = MessageRole::User;
  std::string content;
  bool failed = false;
  MessageKind kind = MessageKind::Chat;
  std::string payload;  // JSON text, or empty
  std::string created_at;

  static constexpr auto fields = json::fields("id", &Message::id,               //
                                              "threadId", &Message::thread_id,  //
                                              "role", &Message::role,           //
                                              "content", &Message::content,     //
                                              "failed", &Message::failed,       //
                                              "kind", &Message::kind,           //
                                              "payload", &Message::payload,     //
                                              "createdAt", &Message::created_at);
};

// A file that was accepted as part of a message.
struct DecodedAttachment {
  std::string name;
  std::string mime_type;
  std::string bytes;
};

// A chat message to store. It borrows everything, for the length of the call.
struct NewMessage {
  std::string_view thread_id;
  MessageRole role = MessageRole::User;
  std::string_view content;
  bool failed = false;
  std::string_view payload;
  std::optional<std::string_view> mobile_command_id;  // at most one message for each
  std::span<const DecodedAttachment> files;
};

struct ChatLine {
  MessageRole role = MessageRole::User;
  std::string text;

  static constexpr auto fields = json::fields("role", &ChatLine::role, "text", &ChatLine::text);
};

struct SavedFile {
  std::string name;
  std::string mime_type;
  bool is_base64 = false;  // as early versions stored it
  std::string bytes;       // left unread when the message's files are larger than any that are accepted

  static constexpr auto fields = json::fields("name", &SavedFile::name,           //
                                              "mimeType", &SavedFile::mime_type,  //
                                              "isBase64", &SavedFile::is_base64,  //
                                              "bytes", &SavedFile::bytes);
};

struct SavedAttachments {
  std::string payload;
  std::vector<SavedFile> files;
};

struct ActivityItem {
  std::string id;
  std::string bot_id;
  std::string bot_name;
  std::string thread_id;
  std::string thread_title;
  MessageKind kind = MessageKind::Tool;
  std::string content;
  std::string created_at;

  static constexpr auto fields = json::fields("id", &ActivityItem::id,                     //
                                              "botId", &ActivityItem::bot_id,              //
                                              "botName", &ActivityItem::bot_name,          //
                                              "threadId", &ActivityItem::thread_id,        //
                                              "threadTitle", &ActivityItem::thread_title,  //
                                              "kind", &ActivityItem::kind,                 //
                                              "content", &ActivityItem::content,           //
                                              "createdAt", &ActivityItem::created_at);
};

struct SearchHit {
  std::string thread_id;
  std::string bot_id;
  std::string thread_title;
  std::string message_id;
  MessageKind kind = MessageKind::Chat;
  std::string snippet;  // with the matching words in square brackets
  std::string created_at;

  static constexpr auto fields = json::fields("threadId", &SearchHit::thread_id,        //
                                              "botId", &SearchHit::bot_id,              //
                                              "threadTitle", &SearchHit::thread_title,  //
                                              "messageId", &SearchHit::message_id,      //
                                              "kind", &SearchHit::kind,                 //
                                              "snippet", &SearchHit::snippet,           //
                                              "createdAt", &SearchHit::created_at);
};

// What a turn did between two messages, as one line of its thread.
struct ActivityLine {
  MessageKind kind = MessageKind::Tool;
  std::string content;
  json::Value payload;
};

class MessageStore : public StorePart {
 public:
  using StorePart::StorePart;

  // Stores the message with its files, or nothing. The thread counts as updated; a message of the person
  // also clears its outcome and gives it a title if it has none.
  Result<Message> insert_message(const NewMessage& message);
  Result<Message> append_message(std::string_view thread_id, MessageRole role, std::string_view content,
                                 bool failed = false);
  // What a turn that answered leaves, for the price of one write to the disk: the thread's outcome
  // "completed", the assistant's message and the usage row, in that order. Only the message must be stored,
  // and without it nothing is; an outcome or a usage row that cannot be stored is logged and left out.
  Result<Message> append_reply(std::string_view content, const NewUsage& usage);
  // The assistant's activity lines, all or none, for the price of one write to the disk. They leave the
  // thread's own row as it is.
  Result<std::vector<Message>> append_events(std::string_view thread_id, std::span<const ActivityLine> lines);
  // Only a message of the person can be marked.
  Result<> mark_message_failed(std::string_view id);

  // Oldest first: every line, and the conversation without its activity lines.
  Result<std::vector<Message>> list_messages(std::string_view thread_id);
  Result<std::vector<Message>> chat_history(std::string_view thread_id);
  // The beginnings of the last few chat messages that did not fail, newest first.
  Result<std::vector<ChatLine>> recent_chat_lines(std::string_view thread_id);
  // Empty unless this is a message of the person in that thread.
  Result<SavedAttachments> message_attachments(std::string_view thread_id, std::string_view message_id);

  // The activity lines of all threads, newest first.
  Result<std::vector<ActivityItem>> activity_feed(int limit);
  // The lines of all threads that hold every word, best match first. No text is read as query syntax. The
  // index is brought up to date first, so every line stored before the call is found.
  Result<std::vector<SearchHit>> search(std::string_view words, int limit);
  // Writes the words of the messages stored since it last ran into the search index. Storing a message leaves
  // that to the store's SearchIndexer, which calls this soon after, so that it costs no more than the row;
  // the store also calls it when it opens, for what an earlier run left.
  Result<> index_new_messages();
  // Of the last tool calls in all threads, newest first.
  Result<std::vector<std::string>> recent_tool_payloads(int limit);

 private:
  Result<Message> insert_chat_message(sql::Transaction& transaction, const NewMessage& message);
  Result<std::vector<Message>> store_lines(std::string_view thread_id, std::span<const ActivityLine> lines);
};

// Points into `content`. Empty unless the person wrote the message.
std::string_view thread_title_from_message(MessageRole role, std::string_view content);

}  // namespace tavix
