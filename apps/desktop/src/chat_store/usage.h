#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"

namespace tavix {

namespace sql {
class Executor;
}

// The tokens that one turn spent.
struct NewUsage {
  std::string_view thread_id;
  std::string_view bot_id;
  std::string_view model;
  std::int64_t input_tokens = 0;
  std::int64_t output_tokens = 0;
};

// In a transaction of the caller's, or alone.
Result<> insert_usage(sql::Executor& executor, const NewUsage& usage, std::string_view now);

struct DashboardEntry {
  std::string bot_id;
  std::int32_t thread_count = 0;
  std::int32_t runs = 0;
  std::optional<std::string> last_activity_at;  // of the newest message of any kind
  std::optional<std::string> current_activity;  // the text of the newest activity line

  static constexpr auto fields = json::fields("botId", &DashboardEntry::bot_id,                     //
                                              "threadCount", &DashboardEntry::thread_count,         //
                                              "runs", &DashboardEntry::runs,                        //
                                              "lastActivityAt", &DashboardEntry::last_activity_at,  //
                                              "currentActivity", &DashboardEntry::current_activity);
};

struct UsageTotals {
  std::int64_t turns = 0;
  std::int64_t input_tokens = 0;
  std::int64_t output_tokens = 0;

  static constexpr auto fields = json::fields("turns", &UsageTotals::turns,               //
                                              "inputTokens", &UsageTotals::input_tokens,  //
                                              "outputTokens", &UsageTotals::output_tokens);
};

struct ChatStats {
  std::int64_t turns_total = 0;
  std::int64_t turns_last_30_days = 0;
  // These two count the replies that are still stored; the others go on counting those of removed bots.
  std::int64_t assistant_turns = 0;
  std::int64_t failed_turns = 0;
  std::int64_t input_tokens = 0;
  std::int64_t output_tokens = 0;

  static constexpr auto fields = json::fields("turnsTotal", &ChatStats::turns_total,           //
                                              "turnsLast30d", &ChatStats::turns_last_30_days,  //
                                              "assistantTurns", &ChatStats::assistant_turns,   //
                                              "failedTurns", &ChatStats::failed_turns,         //
                                              "inputTokens", &ChatStats::input_tokens,         //
                                              "outputTokens", &ChatStats::output_tokens);
};

class UsageStore : public StorePart {
 public:
  using StorePart::StorePart;

  Result<> record_usage(const NewUsage& usage);
  Result<UsageTotals> usage_totals();
  Result<ChatStats> stats();
  // One entry for each bot, the oldest bot first.
  Result<std::vector<DashboardEntry>> dashboard();
};

}  // namespace tavix
