#include <algorithm>

#include "chat/commands/commands.h"
#include "chat_store/bots.h"
#include "ipc/command_table.h"
#include "memory_store/memory_store.h"

namespace tavix::chat {
namespace {

struct MemoryItemView {
  std::string id;
  std::string bot_id;
  std::string content;
  std::string created_at;

  static constexpr auto fields = json::fields("id", &MemoryItemView::id,            //
                                              "botId", &MemoryItemView::bot_id,     //
                                              "content", &MemoryItemView::content,  //
                                              "createdAt", &MemoryItemView::created_at);
};

// Newest first, without what removed bots have left in the file.
Result<std::vector<MemoryItemView>> list_memory(ChatStore& store, MemoryStore& memory) {
  TRY(memory.load());
  std::vector<MemoryItemView> items;
  for (const auto& bot : TRY(store.bots().list_bots())) {
    const auto agent_id = Uuid::parse(bot.id);
    if (!agent_id) continue;
    for (auto& record : TRY(memory.list(*agent_id))) {
      items.push_back({.id = record.id.to_string(),
                       .bot_id = bot.id,
                       .content = std::move(record.content),
                       .created_at = stored_time(record.created_at)});
    }
  }
  std::ranges::stable_sort(items, std::ranges::greater(), &MemoryItemView::created_at);
  return items;
}

}  // namespace

void add_memory_commands(ipc::CommandTable& table, ChatStore& store, MemoryStore& memory) {
  table.add("chat_memory_list", {}, [&] { return list_memory(store, memory); });

  table.add("chat_memory_remove", {"id"}, [&](const std::string& id) -> Result<bool> {
    TRY(memory.load());
    const auto record_id = TRY(Uuid::parse(id).or_fail("invalid memory id"));
    return TRY(memory.forget(record_id));
  });

  table.add("chat_memory_clear", {"botId"}, [&](const std::string& bot_id) -> Result<std::size_t> {
    TRY(memory.load());
    const auto agent_id = TRY(Uuid::parse(bot_id).or_fail("invalid bot id"));
    return TRY(memory.forget_all(agent_id));
  });
  table.answer_as_stored({"chat_memory_list"});
}

}  // namespace tavix::chat
