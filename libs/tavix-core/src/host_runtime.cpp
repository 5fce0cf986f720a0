#include "host_runtime.h"

#include <tavix/base/text.h>
#include <tavix/os/command_ledger.h>
#include <tavix/os/process.h>

namespace tavix::core {
namespace {

// The model reads whatever a command prints, so the command must not be handed the provider's key.
os::Environment environment_for_commands() {
  auto environment = os::current_environment();
  environment.erase("TAVIX_MODEL_API_KEY");
  return environment;
}

}  // namespace

Result<SandboxResult, SandboxError> HostRuntime::run_process(const CommandRequest& request,
                                                             const std::filesystem::path& folder) const {
  const auto run = os::run({.program = request.program,
                            .arguments = request.args,
                            .working_folder = folder,
                            .environment = environment_for_commands(),
                            .batch = batch_.get()},
                           {.wait = Wait::at_most(limits_.timeout, stopping_),
                            .max_output_size = limits_.max_output_bytes,
                            .spare_descendants = true});
  if (!run) return fail(SandboxError::command_failed(run.error().message()));
  switch (run->ending) {
    case os::RunOutput::Ending::TimedOut: return fail(SandboxError::timed_out(limits_.timeout));
    case os::RunOutput::Ending::Stopped:
      return fail(SandboxError::command_failed("the application is quitting"));
    case os::RunOutput::Ending::Exited: break;
  }
  return SandboxResult{.exit_code = run->exit_code,
                       .standard_output = text::decode_lossy(run->output),
                       .standard_error = text::decode_lossy(run->errors),
                       .success = run->succeeded(),
                       .truncated = run->output.size() >= limits_.max_output_bytes ||
                                    run->errors.size() >= limits_.max_output_bytes};
}

void HostRuntime::end_if_cut_short() const {
  if (batch_ && stopping_.stop_requested()) batch_->end_all();
}

}  // namespace tavix::core
