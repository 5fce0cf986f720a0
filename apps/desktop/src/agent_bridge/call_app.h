#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include <tavix/base/result.h>
#include <tavix/base/workers.h>

namespace tavix::agent_bridge {
namespace detail {

// False when the task has not ended after `limit`.
bool run_and_wait(Workers& workers, Workers::Task task, Duration limit);

}  // namespace detail

// Runs a job on the application's state and gives its Result, so that a store that hangs does not hang the
// turn too. A job that is late still runs to its end: it must own its inputs, and refer only to what lasts as
// long as the program.
template <typename Job, typename Answer = std::invoke_result_t<Job>>
Answer call_app(Workers& workers, Job job, Duration limit = 15s) {
  const auto answer = std::make_shared<std::optional<Answer>>();
  const bool ended =
      detail::run_and_wait(workers, [answer, job = std::move(job)] { *answer = job(); }, limit);
  if (!ended || !*answer) return fail("the app runtime did not answer");
  return std::move(**answer);
}

}  // namespace tavix::agent_bridge
