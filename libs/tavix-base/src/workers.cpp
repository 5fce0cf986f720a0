#include <condition_variable>
#include <deque>
#include <list>
#include <system_error>
#include <thread>

#include <tavix/base/log.h>
#include <tavix/base/mutex.h>
#include <tavix/base/workers.h>

namespace tavix {
namespace {

constexpr Log logger{"tavix_base::workers"};
constexpr auto idle_lifetime = 10s;

void run_guarded(Workers::Task& task) {
  try {
    task();
  } catch (const std::exception& exception) {
    logger.error("a task failed: {}", exception.what());
  }
}

}  // namespace

class Workers::Pool {
 public:
  std::stop_source stop;

  void post(Task task) {
    const MutexLock lock(mutex_);
    queue_.push_back(std::move(task));
    ++unfinished_;
    if (queue_.size() > idle_threads_) grow();
    work_arrived_.notify_one();
  }

  bool wait_until_idle(Duration limit) {
    MutexLock lock(mutex_);
    return lock.wait_for(became_idle_, limit, [&]() REQUIRES(mutex_) { return unfinished_ == 0; });
  }

  void close() {
    MutexLock lock(mutex_);
    lock.wait(became_idle_, [&]() REQUIRES(mutex_) { return unfinished_ == 0; });
    closed_ = true;
    work_arrived_.notify_all();
    lock.wait(became_idle_, [&]() REQUIRES(mutex_) { return threads_.empty(); });
    retired_.clear();
  }

 private:
  using Threads = std::list<std::jthread>;

  void grow() REQUIRES(mutex_) {
    const auto self = threads_.emplace(threads_.end());
    try {
      *self = std::jthread([this, self] { serve(self); });
      ++idle_threads_;
    } catch (const std::system_error& error) {
      // The task stays queued for the next thread that comes free.
      threads_.erase(self);
      logger.error("could not start a thread: {}", error.what());
    }
  }

  void serve(Threads::iterator self) {
    MutexLock lock(mutex_);
    while (lock.wait_for(work_arrived_, idle_lifetime, [&]() REQUIRES(mutex_) {
      return closed_ || !queue_.empty();
    }) && !closed_) {
      auto task = std::move(queue_.front());
      queue_.pop_front();
      --idle_threads_;
      lock.unlock();
      run_guarded(task);
      task = nullptr;  // What it captured may post or lock as it goes.
      lock.lock();
      ++idle_threads_;
      if (--unfinished_ == 0) became_idle_.notify_all();
    }
    --idle_threads_;
    // A thread cannot join itself: each one that ends joins the one before it.
    retired_.clear();
    retired_.splice(retired_.end(), threads_, self);
    became_idle_.notify_all();
  }

  Mutex mutex_;
  std::condition_variable work_arrived_;
  std::condition_variable became_idle_;
  std::deque<Task> queue_ GUARDED_BY(mutex_);
  std::size_t unfinished_ GUARDED_BY(mutex_) = 0;
  std::size_t idle_threads_ GUARDED_BY(mutex_) = 0;
  bool closed_ GUARDED_BY(mutex_) = false;
  Threads threads_ GUARDED_BY(mutex_);
  Threads retired_ GUARDED_BY(mutex_);
};

Workers::Workers() : pool_(std::make_unique<Pool>()) {}

Workers::~Workers() {
  request_stop();
  pool_->close();
}

void Workers::post(Task task) {
  pool_->post(std::move(task));
}

void Workers::repeat(Clock& clock, Duration period, Task pass) {
  post([&clock, period, pass = std::move(pass), stop = stopping()]() mutable {
    if (stop.stop_requested()) return;
    do {
      run_guarded(pass);
    } while (clock.sleep_for(period, stop));
  });
}

std::stop_token Workers::stopping() const {
  return pool_->stop.get_token();
}

void Workers::request_stop() {
  pool_->stop.request_stop();
}

bool Workers::wait_until_idle(Duration limit) {
  return pool_->wait_until_idle(limit);
}

}  // namespace tavix
