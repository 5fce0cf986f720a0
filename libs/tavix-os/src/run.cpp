#include <array>

#include <tavix/os/command_ledger.h>
#include <tavix/os/process.h>

namespace tavix::os {
namespace {

constexpr auto drain_limit = 1s;

// Moves one piece from a ready pipe into `kept`, and closes the pipe at its end.
void collect(Descriptor& pipe, std::string& kept, bool& cut, std::size_t limit) {
  const auto piece = pipe.read_some().value_or("");
  if (piece.empty()) pipe.close();
  cut = cut || piece.size() > limit - kept.size();
  kept.append(piece, 0, limit - kept.size());
}

// A child that stops reading has simply had enough; its exit code tells the rest.
void feed(Descriptor& pipe, std::string_view& input) {
  input.remove_prefix(pipe.write_some(input).value_or(input.size()));
  if (input.empty()) pipe.close();
}

}  // namespace

SystemResult<RunOutput> run(Command command, const RunOptions& options) {
  if (!options.input.empty()) command.input = Stream::Pipe;
  auto child = TRY(Child::start(command));
  if (options.spare_descendants) child.spare_descendants();

  RunOutput result;
  auto input = options.input;
  auto wait = options.wait;
  bool draining = false;
  while (!draining || child.output() || child.errors()) {
    std::array watches{Watch{child.input().get(), Watch::For::Writing}, Watch{child.output().get()},
                       Watch{child.errors().get()}, draining ? Watch{} : child.exit_watch()};
    const auto& [can_feed, has_output, has_errors, has_exited] = watches;
    const auto waited = wait_for_any(watches, wait);
    if (!waited) {
      if (draining) break;
      if (!wait.stopped() && !wait.expired()) return fail(waited.error());
      result.ending = wait.stopped() ? RunOutput::Ending::Stopped : RunOutput::Ending::TimedOut;
      // A stop cuts the whole batch short; a time-out only this command, with all that it started.
      if (command.batch && wait.stopped()) command.batch->end_all();
      if (command.batch && !wait.stopped()) command.batch->end_command(child.id());
      child.kill();
    }
    if (can_feed.ready) feed(child.input(), input);
    if (has_output.ready) collect(child.output(), result.output, result.output_cut, options.max_output_size);
    if (has_errors.ready) collect(child.errors(), result.errors, result.errors_cut, options.max_output_size);
    if (!waited || has_exited.ready) {
      draining = true;
      wait = Wait::at_most(drain_limit);
    }
  }
  result.exit_code = TRY(child.wait());
  if (command.batch) command.batch->note_end(child.id(), child.held_at_end());
  return result;
}

}  // namespace tavix::os
