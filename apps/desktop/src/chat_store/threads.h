#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"
#include "chat_store/computer_kind.h"

namespace tavix {

struct Thread {
  std::string id;
  std::string bot_id;
  std::string title;
  ComputerKind environment = ComputerKind::Unset;
  std::string vm_ref;
  std::string created_at;
  std::string updated_at;

  static constexpr auto fields = json::fields("id", &Thread::id,                    //
                                              "botId", &Thread::bot_id,             //
                                              "title", &Thread::title,              //
                                              "environment", &Thread::environment,  //
                                              "vmRef", &Thread::vm_ref,             //
                                              "createdAt", &Thread::created_at,     //
                                              "updatedAt", &Thread::updated_at);
};

// How a thread's last turn ended. A new message of the person sets it back to None.
enum class ThreadOutcome { None, Completed, Failed, Cancelled };

constexpr auto enum_names(ThreadOutcome) {
  using enum ThreadOutcome;
  return names<ThreadOutcome>(
      {{None, ""}, {Completed, "completed"}, {Failed, "failed"}, {Cancelled, "cancelled"}});
}

namespace sql {
class Executor;
}

class ThreadStore : public StorePart {
 public:
  using StorePart::StorePart;

  Result<Thread> create_thread(std::string_view bot_id, std::string_view title);
  // Under an id that the caller chose, as one step of the caller's transaction.
  Result<Thread> create_thread(sql::Executor& transaction, std::string_view id, std::string_view bot_id,
                               std::string_view title);

  // Fails for an unknown id.
  Result<Thread> get_thread(std::string_view id);
  // The most recently updated first.
  Result<std::vector<Thread>> list_threads(std::string_view bot_id);
  // By thread id.
  Result<std::map<std::string, ThreadOutcome>> thread_outcomes(std::string_view bot_id);

  // For these an unknown id is no error.
  Result<> set_thread_outcome(std::string_view id, ThreadOutcome outcome);
  Result<> set_thread_environment(std::string_view id, ComputerKind environment);
  Result<> set_thread_vm_ref(std::string_view id, std::string_view vm_name);
};

// In a transaction of the caller's, or alone.
Result<> set_thread_outcome(sql::Executor& executor, std::string_view id, ThreadOutcome outcome);

}  // namespace tavix
