#include "output.h"

#include <fcntl.h>
#include <unistd.h>

#include <tavix/json/writer.h>

namespace tavix::driver {
namespace {

constexpr auto gathering = std::chrono::microseconds(100);

}  // namespace

// Whatever a library prints goes to the log instead of into the protocol.
Output::Output()
    : stream_(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)),
      writer_([this](std::stop_token stop) { write_lines(std::move(stop)); }) {
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

Output::~Output() {
  writer_.request_stop();
  writer_.join();
}

void Output::ready() {
  const MutexLock lock(mutex_);
  lines_.insert(0, R"({"event":"driver://ready","payload":null})"
                   "\n");
  ready_ = true;
  waiting_.notify_one();
}

void Output::event(std::string_view name, std::string_view payload_json) {
  const MutexLock lock(mutex_);
  lines_.append(R"({"event":)");
  json::append_string(lines_, name);
  lines_.append(R"(,"payload":)").append(payload_json);
  add("}");
}

void Output::answer(const json::Value& id, const Result<std::string>& result_json) {
  json::Writer line;
  line.begin_object();
  line.key("id");
  line.value(id);
  if (result_json) {
    line.key("ok");
    line.raw(*result_json);
  } else {
    line.key("error");
    line.string(result_json.error().message());
  }
  line.end_object();
  const MutexLock lock(mutex_);
  add(std::move(line).take());
}

void Output::add(std::string_view line) {
  lines_.append(line).push_back('\n');
  // A writer that is at work takes this line with the next write.
  if (ready_ && !writing_) waiting_.notify_one();
}

void Output::write_lines(std::stop_token stop) {
  MutexLock lock(mutex_);
  std::string written;
  while (true) {
    lock.wait(waiting_, stop, [&]() REQUIRES(mutex_) { return ready_ && !lines_.empty(); });
    if (lines_.empty() || !ready_) return;  // stopped, with nothing left to write
    // A line seldom comes alone: the next ones of a stream are a few microseconds behind. Waiting for them
    // a moment saves a wake-up and a write for each.
    writing_ = true;
    lock.unlock();
    std::this_thread::sleep_for(gathering);
    lock.lock();
    std::swap(written, lines_);
    writing_ = true;
    lock.unlock();
    stream_.write_all(written).ignore();  // The reader has gone; the end of the input follows.
    written.clear();
    lock.lock();
    writing_ = false;
  }
}

}  // namespace tavix::driver
