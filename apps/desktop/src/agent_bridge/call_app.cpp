#include "agent_bridge/call_app.h"

#include <future>

namespace tavix::agent_bridge {

bool detail::run_and_wait(Workers& workers, Workers::Task task, Duration limit) {
  std::promise<void> end;
  const auto ended = end.get_future();
  // A task that throws breaks the promise, which ends the wait as well.
  workers.post([task = std::move(task), end = std::move(end)]() mutable {
    task();
    end.set_value();
  });
  return ended.wait_for(limit) == std::future_status::ready;
}

}  // namespace tavix::agent_bridge
