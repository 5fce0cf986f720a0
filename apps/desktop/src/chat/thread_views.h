// Stored threads as the export and the phone show them.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "chat_store/messages.h"
#include "chat_store/threads.h"

namespace tavix::chat {

// Markdown.
std::string render_thread_transcript(const Thread& thread, std::span<const Message> messages);

// One row of the list, written under the camelCase keys below. thread_items_json fills it with
// designated initializers, which C++ accepts in declaration order alone, so a member that moves
// here must move there too.
struct ThreadListItem {
  std::string bot_id;
  std::string id;
  // "running", the outcome of the last turn, "interrupted" or "new".
  std::string state;
  std::string title;
  std::string updated_at;
  // True exactly when state is "running", since both come from the same lookup.
  bool working = false;

  static constexpr auto fields = json::fields("botId", &ThreadListItem::bot_id,          //
                                              "id", &ThreadListItem::id,                 //
                                              "state", &ThreadListItem::state,           //
                                              "title", &ThreadListItem::title,           //
                                              "updatedAt", &ThreadListItem::updated_at,  //
                                              "working", &ThreadListItem::working);
};

// Gives one item per thread, in the order of threads. Outcomes are keyed by thread id, and a
// running id that matches no thread adds nothing.
std::vector<ThreadListItem> thread_items_json(std::span<const Thread> threads,
                                              std::span<const std::string> running_thread_ids,
                                              const std::map<std::string, ThreadOutcome>& outcomes);

}  // namespace tavix::chat
