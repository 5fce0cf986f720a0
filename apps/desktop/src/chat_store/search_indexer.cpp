#include "chat_store/search_indexer.h"

#include <tavix/base/log.h>

#include "chat_store/chat_store.h"
#include "chat_store/messages.h"

namespace tavix {
namespace {

constexpr Log logger{"tavix_desktop::chat_store"};

}  // namespace

SearchIndexer::SearchIndexer(ChatStore& store)
    : store_(store), thread_([this](const std::stop_token& stop) { run(stop); }) {}

SearchIndexer::~SearchIndexer() = default;

void SearchIndexer::index_soon() {
  {
    const MutexLock lock(mutex_);
    due_ = true;
  }
  due_changed_.notify_one();
}

// Whatever is left when the store closes is indexed when it opens again.
void SearchIndexer::run(const std::stop_token& stop) {
  // At the priority of the other threads: it holds the database's write turn while it works, and a lower one
  // would keep the next message waiting behind it whenever the processors are busy.
  while (true) {
    {
      MutexLock lock(mutex_);
      if (!lock.wait(due_changed_, stop, [&]() REQUIRES(mutex_) { return due_; })) return;
      due_ = false;
    }
    // A search, or the next message, tries again.
    if (const auto indexed = store_.messages().index_new_messages(); !indexed)
      logger.warn("could not write the search index: {}", indexed.error().message());
  }
}

}  // namespace tavix
