/*
 * Runs one shell command in a guest to its end, handing over the whole input first and then
 * folding the events into a single result.
 */
#include <tavix/vm/runtime.h>

namespace tavix::vm {

Result<ShellOutput> run_shell(Machine& machine, const ShellRun& run) {
  const auto process = TRY(machine.start({"sh", "-c", run.command}));
  TRY(process->write(run.input));
  TRY(process->close_input());

  ShellOutput result;
  for (;;) {
    const auto event = TRY(process->next_event(run.wait));
    if (!event) return fail("the command was given up before it ended");
    switch (event->kind) {
      case GuestEvent::Kind::Output:
        result.output_size += event->bytes.size();
        // Clips to the room that is left, while output_size goes on counting: the difference
        // between the two tells a caller how much was dropped.
        result.output.append(event->bytes, 0, run.output_limit - result.output.size());
        break;
      case GuestEvent::Kind::ErrorOutput:
        result.error_output.append(event->bytes, 0, run.output_limit - result.error_output.size());
        break;
      case GuestEvent::Kind::Exited: result.exit_code = event->exit_code; return result;
    }
  }
}

}  // namespace tavix::vm
