#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"

namespace tavix {

// The tokens that one turn spent.
struct NewUsage {
  std::string_view thread_id;
  std::string_view bot_id;
  std::string_view model;
  std::int64_t input_tokens = 0;
  std::int64_t output_tokens = 0;
};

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

class UsageStore : public StorePart {
 public:
  using StorePart::StorePart;

  Result<> record_usage(const NewUsage& usage);
  // One entry for each bot, the oldest bot first.
  Result<std::vector<DashboardEntry>> dashboard();
};

}  // namespace tavix
