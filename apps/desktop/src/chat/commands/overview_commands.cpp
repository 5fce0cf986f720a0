// What the window shows of all bots and threads at once: usage, the dashboard, the feed and search.
#include <algorithm>

#include "chat/commands/commands.h"
#include "chat/running_threads.h"
#include "chat_store/bots.h"
#include "chat_store/messages.h"
#include "chat_store/usage.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

constexpr std::int32_t default_limit = 20;
constexpr std::int32_t max_feed_items = 100;
constexpr std::int32_t max_search_hits = 50;

struct BotDashboardView {
  std::string bot_id;
  std::string name;
  std::string model;
  std::int32_t thread_count = 0;
  std::int32_t runs = 0;
  std::optional<std::string> last_activity_at;
  std::optional<std::string> current_activity;
  bool working = false;

  static constexpr auto fields = json::fields("botId", &BotDashboardView::bot_id,                      //
                                              "name", &BotDashboardView::name,                         //
                                              "model", &BotDashboardView::model,                       //
                                              "threadCount", &BotDashboardView::thread_count,          //
                                              "runs", &BotDashboardView::runs,                         //
                                              "lastActivityAt", &BotDashboardView::last_activity_at,   //
                                              "currentActivity", &BotDashboardView::current_activity,  //
                                              "working", &BotDashboardView::working);
};

Result<std::vector<BotDashboardView>> dashboard(ChatStore& store, const RunningThreads& running) {
  const auto bots = TRY(store.bots().list_bots());
  const auto entries = TRY(store.usage().dashboard());
  const auto working = running.bot_ids();

  std::vector<BotDashboardView> views;
  for (const auto& bot : bots) {
    // A bot that was removed between the two reads has no entry.
    const auto found = std::ranges::find(entries, bot.id, &DashboardEntry::bot_id);
    const auto entry = found == entries.end() ? DashboardEntry() : *found;
    views.push_back({.bot_id = bot.id,
                     .name = bot.name,
                     .model = bot.model,
                     .thread_count = entry.thread_count,
                     .runs = entry.runs,
                     .last_activity_at = entry.last_activity_at,
                     .current_activity = entry.current_activity,
                     .working = std::ranges::find(working, bot.id) != working.end()});
  }
  return views;
}

std::int32_t effective_limit(std::optional<std::int32_t> limit, std::int32_t maximum) {
  return std::clamp(limit.value_or(default_limit), 1, maximum);
}

}  // namespace

void add_overview_commands(ipc::CommandTable& table, ChatStore& store, const RunningThreads& running) {
  table.add("chat_usage", {}, [&] { return store.usage().usage_totals(); });
  table.add("chat_stats", {}, [&] { return store.usage().stats(); });
  table.add("chat_dashboard", {}, [&] { return dashboard(store, running); });

  table.add("chat_activity_feed", {"limit"}, [&](std::optional<std::int32_t> limit) {
    return store.messages().activity_feed(effective_limit(limit, max_feed_items));
  });

  table.add("chat_search", {"query", "limit"},
            [&](const std::string& query, std::optional<std::int32_t> limit) {
              return store.messages().search(query, effective_limit(limit, max_search_hits));
            });
  table.answer_as_stored({"chat_activity_feed", "chat_search"});
}

}  // namespace tavix::chat
