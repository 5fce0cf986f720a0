#include "error_tail.h"

#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>

namespace tavix::mcp {
namespace {

constexpr std::size_t max_tail_size = 4000;

}  // namespace

ErrorTail::ErrorTail(const os::Descriptor& stream, const KnownSecrets* secrets)
    : secrets_(secrets),
      kept_size_(max_tail_size + (secrets ? KnownSecrets::max_secret_size : 0)),
      thread_([this, &stream](const std::stop_token& stop) { drain(stream, stop); }) {}

void ErrorTail::wait_for_end(Duration limit) {
  MutexLock lock(mutex_);
  lock.wait_for(ended_changed_, limit, [&]() REQUIRES(mutex_) { return ended_; });
}

std::string ErrorTail::text() {
  const MutexLock lock(mutex_);
  const auto shown =
      secrets_ ? secrets_->last_bytes(tail_, max_tail_size) : text::last_bytes(tail_, max_tail_size);
  return std::string(text::trim(shown));
}

void ErrorTail::drain(const os::Descriptor& stream, const std::stop_token& stop) {
  LineSplitter lines;
  while (true) {
    const auto piece = stream.read_some(Wait::until_stopped(stop));
    if (!piece || piece->empty()) break;
    lines.feed(*piece);
    while (const auto line = lines.next_line()) append(*line);
    // Of a line that never ends, only the end could be shown.
    if (lines.pending() > kept_size_) {
      const auto unfinished = lines.take_rest();
      lines.feed(text::last_bytes(unfinished, kept_size_));
    }
  }
  append(lines.take_rest());

  const MutexLock lock(mutex_);
  ended_ = true;
  ended_changed_.notify_all();
}

void ErrorTail::append(std::string_view line) {
  const auto decoded = text::decode_lossy(line);
  if (text::is_blank(decoded)) return;
  const MutexLock lock(mutex_);
  if (!tail_.empty()) tail_ += '\n';
  tail_ += text::trim_end(decoded);
  tail_.erase(0, tail_.size() - text::last_bytes(tail_, kept_size_).size());
}

}  // namespace tavix::mcp
