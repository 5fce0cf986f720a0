/*
 * Reads and writes descriptors under a Wait, which carries a deadline and a stop request. Reads
 * and writes try the system call first and go to wait_for_any() when they cannot finish at once;
 * it sleeps in poll and checks the Wait before each sleep. LineReader builds on read_some() to
 * hand out lines of limited size.
 */
#include <algorithm>
#include <climits>
#include <csignal>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <tavix/os/descriptor.h>

namespace tavix::os {
namespace {

// Rounded up: with 0.4 ms left, rounding down would give 0, and poll would return at once, over
// and over until the deadline. Without a deadline, -1 lets poll wait without end.
int poll_timeout(const Wait& wait) {
  const auto remaining = wait.remaining();
  if (!remaining) return -1;
  return static_cast<int>(
      std::min<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(*remaining).count(), INT_MAX));
}

SystemResult<> check(const Wait& wait) {
  if (wait.stopped()) return fail_system(std::errc::operation_canceled);
  if (wait.expired()) return fail_system(std::errc::timed_out);
  return {};
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // release() runs before the exchange, so assigning a descriptor to itself keeps its number. The
  // old number goes to previous, which closes it on return.
  const Descriptor previous(std::exchange(number_, other.release()));
  return *this;
}

SystemResult<Descriptor> Descriptor::adopt(int result) {
  if (result < 0) return fail_system();
  return Descriptor(result);
}

void Descriptor::close() {
  if (number_ >= 0) ::close(release());
}

SystemResult<std::string> Descriptor::read_some(const Wait& wait, std::size_t limit) const {
  char buffer[64 * 1024];
  while (true) {
    // Checked first, or a peer that never pauses could outrun the deadline.
    TRY(check(wait));
    const auto size = ::read(number_, buffer, std::min(limit, sizeof buffer));
    if (size >= 0) return std::string(buffer, static_cast<std::size_t>(size));
    if (errno != EAGAIN && errno != EINTR) return fail_system();
    TRY(wait_for({number_, Watch::For::Reading}, wait));
  }
}

SystemResult<std::string> Descriptor::read_exactly(std::size_t size, const Wait& wait) const {
  std::string bytes;
  while (bytes.size() < size) {
    // Asks only for what is missing, so later bytes stay in the stream: with 4 of 10 received, the
    // next limit is 6.
    const auto piece = TRY(read_some(wait, size - bytes.size()));
    if (piece.empty()) return fail(std::errc::connection_aborted, "unexpected end of the stream");
    bytes += piece;
  }
  return bytes;
}

SystemResult<std::size_t> Descriptor::write_some(std::string_view bytes) const {
  ignore_broken_pipes();
  const auto size = ::write(number_, bytes.data(), bytes.size());
  if (size < 0 && errno != EAGAIN && errno != EINTR) return fail_system();
  return static_cast<std::size_t>(std::max<ssize_t>(size, 0));
}

SystemResult<> Descriptor::write_all(std::string_view bytes, const Wait& wait) const {
  while (true) {
    bytes.remove_prefix(TRY(write_some(bytes)));
    if (bytes.empty()) return {};
    TRY(wait_for({number_, Watch::For::Writing}, wait));
  }
}

void ignore_broken_pipes() {
  [[maybe_unused]] static const auto previous = std::signal(SIGPIPE, SIG_IGN);
}

SystemResult<> wait_for_any(std::span<Watch> watches, const Wait& wait) {
  Descriptor waker;
  if (wait.stop.stop_possible()) waker = TRY(Descriptor::adopt(eventfd(0, EFD_CLOEXEC)));
  // Declared after waker, so it is destroyed first and cannot write to a descriptor that is
  // already closed.
  const std::stop_callback wake(wait.stop, [&] { eventfd_write(waker.get(), 1); });

  std::vector<pollfd> polled;
  for (const auto& watch : watches) {
    polled.push_back(
        {watch.descriptor, static_cast<short>(watch.purpose == Watch::For::Reading ? POLLIN : POLLOUT), 0});
  }
  // Placed last, so that indexes in polled match those in watches. When no stop is possible its
  // number is negative, which poll skips. When it alone fires, no watch is ready, so the loop goes
  // round and check() reports the cancellation.
  polled.push_back({waker.get(), POLLIN, 0});

  do {
    TRY(check(wait));
    if (poll(polled.data(), polled.size(), poll_timeout(wait)) < 0 && errno != EINTR) return fail_system();
    // Errors and hang-ups count as ready too; the next read or write meets them.
    for (std::size_t index = 0; index < watches.size(); ++index)
      watches[index].ready = polled[index].revents != 0;
  } while (std::ranges::none_of(watches, &Watch::ready));
  return {};
}

SystemResult<> wait_for(Watch watch, const Wait& wait) {
  return wait_for_any({&watch, 1}, wait);
}

SystemResult<std::optional<std::string>> LineReader::next(const Wait& wait) {
  while (true) {
    const auto line = splitter_.next_line();
    // The unfinished line is measured as well, so a peer that never ends its line cannot fill the
    // memory.
    if ((line ? line->size() : splitter_.pending()) > max_line_size_)
      return fail_system(std::errc::message_size);
    if (line) return std::string(*line);

    const auto piece = TRY(source_.read_some(wait));
    if (piece.empty()) return splitter_.pending() > 0 ? std::optional(splitter_.take_rest()) : std::nullopt;
    splitter_.feed(piece);
  }
}

}  // namespace tavix::os
