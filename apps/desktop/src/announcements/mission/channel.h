// The message feed of an approved plan, shared by the user and the agents that carry out its tasks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/core/conversation.h>

#include "announcements/store/announcements.h"

namespace tavix::announcements::mission {

inline constexpr std::string_view send_tool = "team.send";
inline constexpr std::string_view inbox_tool = "team.inbox";

// A message as its sender submits it.
struct Post {
  std::string kind;
  std::string body;
  std::optional<std::string> recipient_id = {};  // everyone when absent
  std::optional<std::string> task_id = {};

  bool operator==(const Post&) const = default;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("kind", &Post::kind,                 //
                                              "body", &Post::body,                 //
                                              "recipientId", &Post::recipient_id,  //
                                              "taskId", &Post::task_id);
};

// What a stored message is: one that a sender posted (a Post's kind, which store_post checks), or a notice of
// the program's own: a task due today or overdue, or the plan's state.
enum class PostKind { Message, Update, Task, Change, Deadline, Due, Overdue, Status };

constexpr auto enum_names(PostKind) {
  using enum PostKind;
  return names<PostKind>({{Message, "message"},
                          {Update, "update"},
                          {Task, "task"},
                          {Change, "change"},
                          {Deadline, "deadline"},
                          {Due, "due"},
                          {Overdue, "overdue"},
                          {Status, "status"}});
}

// A message as it is stored.
struct ChannelPost {
  std::int64_t sequence = 0;
  std::optional<std::string> sender_id;  // absent for the user and for the program's own notices
  std::optional<std::string> recipient_id;
  std::optional<std::string> task_id;
  PostKind kind = PostKind::Message;
  std::string body;
  std::string created_at;

  static constexpr auto fields = json::fields("sequence", &ChannelPost::sequence,         //
                                              "senderId", &ChannelPost::sender_id,        //
                                              "recipientId", &ChannelPost::recipient_id,  //
                                              "taskId", &ChannelPost::task_id,            //
                                              "kind", &ChannelPost::kind,                 //
                                              "body", &ChannelPost::body,                 //
                                              "createdAt", &ChannelPost::created_at);
};

// The user's side. Sending returns the message's sequence, and stores a repeated request only once.
Result<std::int64_t> send_user_message(Announcements& announcements, std::string_view plan_id,
                                       std::string_view request_id, Post post);
// The newest messages, oldest first.
Result<std::vector<ChannelPost>> list_user_messages(Announcements& announcements, std::string_view plan_id);

// An agent's side, for the mission that runs in `thread_id`. Answers a call of team.send or team.inbox.
Result<json::Value> post_channel_message(Announcements& announcements, std::string_view thread_id,
                                         const core::ToolCall& call);
// The newest messages that the agent may see, for its next model request.
std::optional<core::ModelMessage> read_channel_context(Announcements& announcements,
                                                       std::string_view thread_id);

}  // namespace tavix::announcements::mission
