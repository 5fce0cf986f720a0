/*
 * Waits on its own thread until a commit reports a log of at least checkpoint_pages, then copies
 * the log through a connection that only this thread uses. committed() merely sets a flag and
 * wakes the thread, so commits that arrive during a copy merge into one further pass.
 */
#include "checkpointer.h"

#include <tavix/base/log.h>

#include "connection.h"

namespace tavix::sql {
namespace {

constexpr Log logger{"tavix_sql::checkpoints"};
// SQLite's own mark: about 4 MB of pages.
constexpr int checkpoint_pages = 1000;

}  // namespace

Checkpointer::Checkpointer(std::string path)
    : path_(std::move(path)), thread_([this](const std::stop_token& stop) { run(stop); }) {}

Checkpointer::~Checkpointer() = default;

void Checkpointer::committed(int pages_in_log) {
  if (pages_in_log < checkpoint_pages) return;
  {
    const MutexLock lock(mutex_);
    due_ = true;
  }
  due_changed_.notify_one();
}

void Checkpointer::run(const std::stop_token& stop) {
  std::unique_ptr<Connection> connection;
  while (true) {
    {
      MutexLock lock(mutex_);
      if (!lock.wait(due_changed_, stop, [&]() REQUIRES(mutex_) { return due_; })) return;
      // Cleared before the copy starts, so that a commit during it can ask for another.
      due_ = false;
    }
    // A checkpoint that fails leaves the log as it is, for the next one.
    if (!connection) {
      auto opened = Connection::open(path_);
      if (!opened) {
        logger.warn("could not open a connection for checkpoints: {}", opened.error().message());
        // The request is already cleared; the next commit past the mark tries to open again.
        continue;
      }
      connection = std::move(*opened);
    }
    if (const auto done = connection->checkpoint(); !done)
      logger.warn("checkpoint failed: {}", done.error().message());
  }
}

}  // namespace tavix::sql
