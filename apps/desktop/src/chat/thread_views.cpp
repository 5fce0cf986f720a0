/*
 * Turns stored threads into two views: one thread's messages as a Markdown text, and a list of
 * threads with a state word for each. Neither function reads the store, so the list is as fresh as
 * the running ids and outcomes that the caller passes in.
 */
#include "chat/thread_views.h"

#include <algorithm>

namespace tavix::chat {
namespace {

// For a thread that is not running. A missing entry and a stored None fall through alike to the
// title: with neither an outcome nor a title the thread is "new", with the title "Budget" it is
// "interrupted".
std::string_view idle_state(const Thread& thread, const std::map<std::string, ThreadOutcome>& outcomes) {
  const auto outcome = outcomes.find(thread.id);
  if (outcome != outcomes.end() && outcome->second != ThreadOutcome::None) return name_of(outcome->second);
  // A title comes from the first message, so that message's turn never ended.
  return thread.title.empty() ? "new" : "interrupted";
}

}  // namespace

std::string render_thread_transcript(const Thread& thread, std::span<const Message> messages) {
  auto transcript = fmt::format("# {}\n\n", thread.title.empty() ? "Thread" : thread.title);
  for (const auto& message : messages) {
    if (message.kind == MessageKind::Chat) {
      const auto* const speaker = message.role == MessageRole::User ? "You" : "Assistant";
      transcript += fmt::format("**{}:** {}\n\n", speaker, message.content);
    } else {
      // One newline, not two, so that several such lines in a row stay in one Markdown quote
      // block.
      transcript += fmt::format("> {}\n", message.content);
    }
  }
  return transcript;
}

std::vector<ThreadListItem> thread_items_json(std::span<const Thread> threads,
                                              std::span<const std::string> running_thread_ids,
                                              const std::map<std::string, ThreadOutcome>& outcomes) {
  std::vector<ThreadListItem> items;
  for (const auto& thread : threads) {
    // Running wins over a stored outcome, which may still be that of an earlier turn.
    const bool working = std::ranges::find(running_thread_ids, thread.id) != running_thread_ids.end();
    items.push_back({.bot_id = thread.bot_id,
                     .id = thread.id,
                     .state = std::string(working ? "running" : idle_state(thread, outcomes)),
                     .title = thread.title,
                     .updated_at = thread.updated_at,
                     .working = working});
  }
  return items;
}

}  // namespace tavix::chat
