/*
 * Carries the input and output of many guest programs over a single port. Callers append request
 * frames to one outbox, which a writer lane sends; a reader lane sorts the guest's reports into
 * one inbox per run, from which next_event takes them. One mutex guards this state and one
 * condition variable announces its changes. Once either lane ends, the link is over for good:
 * waiting callers wake up and new requests fail.
 */
#include "agent_link.h"

#include <tavix/base/big_endian.h>
#include <tavix/base/text.h>

#include "gate.h"

namespace tavix::vm {
namespace {

// One byte for the kind, four for the run and four for the payload size, the numbers in big-endian
// order.
constexpr std::size_t header_size = 9;
// Long input is split so that frames of other runs can get in between.
constexpr std::size_t input_chunk_size = std::size_t{64} * 1024;
constexpr std::size_t max_payload_size = std::size_t{16} << 20;
constexpr std::size_t max_queued_size = std::size_t{64} << 20;

constexpr std::string_view not_running = "the VM is not running";

std::size_t queued_size(const GuestEvent& event) {
  // The event's own size counts as well, or a flood of empty events would never reach the bound.
  return sizeof event + event.bytes.size();
}

}  // namespace

class AgentLink::Process final : public GuestProcess {
 public:
  Process(std::shared_ptr<AgentLink> link, std::uint32_t run) : link_(std::move(link)), run_(run) {}
  ~Process() override { link_->forget(run_); }

  Result<> write(std::string_view input) override {
    // Empty input sends no frame. When a later chunk fails, the earlier ones are already queued
    // and may still arrive.
    for (std::size_t offset = 0; offset < input.size(); offset += input_chunk_size) {
      TRY(link_->send(Request::Input, run_, input.substr(offset, input_chunk_size)));
    }
    return {};
  }
  Result<> close_input() override { return link_->send(Request::CloseInput, run_); }
  Result<std::optional<GuestEvent>> next_event(const Wait& wait) override {
    return link_->next_event(run_, wait);
  }

 private:
  std::shared_ptr<AgentLink> link_;
  std::uint32_t run_;
};

AgentLink::AgentLink(os::Descriptor port) : port_(std::move(port)) {
  for (const auto direction : {&AgentLink::read_frames, &AgentLink::write_frames}) {
    // workers_ is the last member declared, so the lanes start with the others already built, and
    // it is destroyed before them.
    workers_.post([this, direction, stop = workers_.stopping()] {
      // A lane ends on a closed port or a stop; what follows ends every run that still waits, either way.
      (this->*direction)(stop).ignore();
      const MutexLock lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
  }
}

Result<> AgentLink::wait_until_ready(const Wait& wait) {
  MutexLock lock(mutex_);
  if (!wait_for(changed_, lock, wait, [this]() REQUIRES(mutex_) { return ready_ || ended_; }))
    return fail("the guest did not answer");
  // Checked after the wait because both flags can be set: a guest that answered and then went away
  // is not ready.
  if (ended_) return fail(not_running);
  return {};
}

Result<std::unique_ptr<GuestProcess>> AgentLink::start(const std::vector<std::string>& command) {
  for (const auto& word : command) {
    // NUL separates the words in the frame, so one inside a word would split it in two.
    if (word.contains('\0')) return fail("a command cannot contain a NUL character");
  }
  const auto run = [this] {
    const MutexLock lock(mutex_);
    // The inbox must exist before the request is sent, or a quick answer would find no run and be
    // dropped. Numbers start at 1, which leaves 0 for requests about the guest as a whole.
    return inboxes_.try_emplace(++last_run_).first->first;
  }();
  // Made before sending, so that a failed send removes the inbox again through the destructor.
  auto process = std::make_unique<Process>(shared_from_this(), run);
  // The command {"ls", "-l"} becomes five bytes, with a NUL in the middle. The length 1 is needed
  // because a bare "\0" would be read as an empty string.
  TRY(send(Request::Start, run, text::join(command, std::string_view("\0", 1))));
  return process;
}

Result<> AgentLink::set_clock(Timestamp now) {
  return send(Request::SetClock, 0, std::to_string(unix_milliseconds(now)));
}

Result<> AgentLink::power_off() {
  return send(Request::PowerOff, 0);
}

Result<> AgentLink::send(Request request, std::uint32_t run, std::string_view payload) {
  const MutexLock lock(mutex_);
  if (ended_) return fail(not_running);
  // Tested before appending, so the outbox can pass the bound by one frame. Bytes the writer lane
  // has already taken no longer count.
  if (outbox_.size() > max_queued_size) return fail("the guest is not taking its input");
  append_big_endian(outbox_, std::to_underlying(request));
  append_big_endian(outbox_, run);
  append_big_endian(outbox_, static_cast<std::uint32_t>(payload.size()));
  outbox_ += payload;
  changed_.notify_all();
  return {};
}

Result<std::optional<GuestEvent>> AgentLink::next_event(std::uint32_t run, const Wait& wait) {
  MutexLock lock(mutex_);
  // The reference stays valid while other runs come and go, as map nodes do not move. The run's
  // own entry lasts until its Process is destroyed.
  auto& inbox = inboxes_.at(run);
  const auto has_news = [&]() REQUIRES(mutex_) { return !inbox.events.empty() || inbox.end || ended_; };
  // A wait that is already over gives nothing, even with events queued.
  if (wait.stopped() || wait.expired() || !wait_for(changed_, lock, wait, has_news)) return std::nullopt;
  // The end is reported only after the queued events have been read, so output before an exit is
  // not lost.
  if (inbox.events.empty()) return fail(inbox.end.value_or(Error(std::string(not_running))));
  auto event = std::move(inbox.events.front());
  inbox.events.pop_front();
  inbox.size -= queued_size(event);
  return event;
}

void AgentLink::forget(std::uint32_t run) {
  // What a run that has exited left in the background lives on; one that is let go of while it runs is cut
  // short with all that it started.
  MutexLock lock(mutex_);
  const auto inbox = inboxes_.extract(run);
  // send takes the same mutex, so it must be free by then.
  lock.unlock();
  // A link that cannot carry the request has lost the guest, and the run with it.
  if (inbox && !inbox.mapped().over) send(Request::End, run).ignore();
}

Result<> AgentLink::write_frames(const std::stop_token& stop) {
  for (;;) {
    MutexLock lock(mutex_);
    if (!lock.wait(changed_, stop, [this]() REQUIRES(mutex_) { return !outbox_.empty(); })) return {};
    // Takes everything queued in one go and writes it without the lock, so a slow guest does not
    // hold up callers or the reader lane.
    const auto frames = std::exchange(outbox_, {});
    lock.unlock();
    TRY(port_.write_all(frames, Wait::until_stopped(stop)));
  }
}

Result<> AgentLink::read_frames(const std::stop_token& stop) {
  const auto wait = Wait::until_stopped(stop);
  for (;;) {
    const auto header = TRY(port_.read_exactly(header_size, wait));
    const auto report = static_cast<Report>(read_big_endian<std::uint8_t>(header));
    const auto run = read_big_endian<std::uint32_t>(std::string_view(header).substr(1));
    const auto size = read_big_endian<std::uint32_t>(std::string_view(header).substr(5));
    // Checked before the payload is read, so a false size cannot make the host buffer gigabytes.
    // The error ends the lane and with it the link.
    if (size > max_payload_size) return fail("the guest sent too large a frame");
    deliver(report, run, TRY(port_.read_exactly(size, wait)));
  }
}

void AgentLink::deliver(Report report, std::uint32_t run, std::string payload) {
  const MutexLock lock(mutex_);
  // Woken threads cannot look before the lock is released at the end, so announcing the change
  // first is fine.
  changed_.notify_all();
  ready_ = ready_ || report == Report::Ready;
  const auto found = inboxes_.find(run);
  // Drops reports for a run that was let go of, and those that follow its end.
  if (found == inboxes_.end() || found->second.end) return;

  auto& inbox = found->second;
  const auto queue = [&](GuestEvent event) {
    inbox.size += queued_size(event);
    inbox.events.push_back(std::move(event));
    // Later reports of this run are then dropped, its exit included, so over stays false and
    // forget still asks the guest to end it.
    if (inbox.size > max_queued_size) inbox.end = Error("the program's output was not read in time");
  };
  switch (report) {
    case Report::Ready: break;
    case Report::Output: queue({GuestEvent::Kind::Output, std::move(payload)}); break;
    case Report::ErrorOutput: queue({GuestEvent::Kind::ErrorOutput, std::move(payload)}); break;
    case Report::Exited:
      queue({.kind = GuestEvent::Kind::Exited, .exit_code = text::parse_integer<int>(payload).value_or(-1)});
      // Set after queuing the exit event: the reader gets the exit code first and this error on
      // the next call.
      inbox.end = Error("the program has ended");
      inbox.over = true;
      break;
    case Report::Failed:
      inbox.end = Error(text::decode_lossy(payload));
      inbox.over = true;
      break;
  }
}

}  // namespace tavix::vm
