#pragma once

#include <condition_variable>
#include <thread>

#include <tavix/base/mutex.h>

namespace tavix {

class ChatStore;

// Writes the words of newly stored messages into the search index on a thread of its own, so that indexing a
// long reply takes no time from the turn or from the announcement of its end.
// Owned by the ChatStore; index_soon() is safe on any thread.
class SearchIndexer {
 public:
  explicit SearchIndexer(ChatStore& store);
  ~SearchIndexer();
  SearchIndexer(const SearchIndexer&) = delete;
  SearchIndexer& operator=(const SearchIndexer&) = delete;

  // Indexes every message stored before the call, soon.
  void index_soon();

 private:
  void run(const std::stop_token& stop);

  ChatStore& store_;
  Mutex mutex_;
  std::condition_variable_any due_changed_;
  bool due_ GUARDED_BY(mutex_) = false;
  std::jthread thread_;  // last, so that it stops before the rest goes
};

}  // namespace tavix
