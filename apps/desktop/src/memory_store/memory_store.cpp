/*
 * Keeps the records of all bots in one JSON file, with a copy in memory once it has been read.
 * Every operation takes the lock and loads the file if needed. Changes are made on a copy of the
 * content, which save() writes out before it becomes the current one. Reads copy an agent's
 * records under the lock, then rank or sort them without it.
 */
#include "memory_store/memory_store.h"

#include <algorithm>
#include <iterator>

#include <tavix/base/text.h>
#include <tavix/os/files.h>

namespace tavix {
namespace {

using core::MemoryError;
using core::MemoryRecord;

constexpr std::size_t max_file_size = 1024 * 1024 * 1024;
constexpr std::size_t min_keyword_bytes = 3;

MemoryError backend_error(const Error& error) {
  return MemoryError::backend(error.message());
}

// The minimum is in bytes, and only ASCII letters are lowered: "Über" is long enough but does not
// match "über". A repeated word stays in twice and so counts twice.
std::vector<std::string> keywords_of(std::string_view query) {
  std::vector<std::string> keywords;
  for (const auto word : text::split_whitespace(query)) {
    if (word.size() >= min_keyword_bytes) keywords.push_back(text::to_ascii_lower(word));
  }
  return keywords;
}

// Counts the keywords that occur anywhere in the text, even inside a word: "art" matches "party".
// How often one occurs makes no difference.
std::ptrdiff_t memory_match_score(const MemoryRecord& record, const std::vector<std::string>& keywords) {
  const auto content = text::to_ascii_lower(record.content);
  return std::ranges::count_if(keywords, [&](const auto& keyword) { return content.contains(keyword); });
}

}  // namespace

Result<> MemoryStore::load() {
  const MutexLock lock(mutex_);
  return ensure_loaded();
}

Result<void, MemoryError> MemoryStore::remember(MemoryRecord record) {
  const MutexLock lock(mutex_);
  TRY(ensure_loaded().map_error(backend_error));
  // Works on a copy, so a failed save leaves content_ as it was.
  auto content = *content_;
  auto& records = content.records;
  records.push_back(std::move(record));
  // New records go to the end, so the front holds the oldest. With 600 in the file and one added,
  // the first 101 go.
  if (records.size() > max_records) records.erase(records.begin(), records.end() - max_records);
  return save(std::move(content)).map_error(backend_error);
}

Result<MemoryStore::Records, MemoryError> MemoryStore::recall(const core::MemoryQuery& query) {
  struct Hit {
    MemoryRecord record;
    std::ptrdiff_t score;
  };

  const auto keywords = keywords_of(query.query);
  auto records = TRY(records_of(query.agent_id));
  std::vector<Hit> hits;
  for (auto& record : records) {
    if (const auto score = memory_match_score(record, keywords)) hits.push_back({std::move(record), score});
  }
  // Stable, so equal scores keep the file's order. It must come before the cut to the limit, or
  // better matches could be lost.
  std::ranges::stable_sort(hits, std::greater(), &Hit::score);
  hits.resize(std::min(hits.size(), query.limit));

  Records best;
  for (auto& hit : hits) best.push_back(std::move(hit.record));
  return best;
}

Result<MemoryStore::Records, MemoryError> MemoryStore::list(Uuid agent_id) {
  auto records = TRY(records_of(agent_id));
  std::ranges::stable_sort(records, std::greater(), &MemoryRecord::created_at);
  return records;
}

Result<bool, MemoryError> MemoryStore::forget(Uuid record_id) {
  return TRY(forget_if([&](const MemoryRecord& record) { return record.id == record_id; })) > 0;
}

Result<std::size_t, MemoryError> MemoryStore::forget_all(Uuid agent_id) {
  return forget_if([&](const MemoryRecord& record) { return record.agent_id == agent_id; });
}

Result<MemoryStore::Records, MemoryError> MemoryStore::records_of(Uuid agent_id) {
  const MutexLock lock(mutex_);
  TRY(ensure_loaded().map_error(backend_error));
  Records records;
  std::ranges::copy_if(content_->records, std::back_inserter(records),
                       [&](const MemoryRecord& record) { return record.agent_id == agent_id; });
  return records;
}

Result<std::size_t, MemoryError> MemoryStore::forget_if(FunctionRef<bool(const MemoryRecord&)> matches) {
  const MutexLock lock(mutex_);
  TRY(ensure_loaded().map_error(backend_error));
  auto content = *content_;
  const auto removed = std::erase_if(content.records, matches);
  // Without a match nothing is written, so forgetting an unknown id does not create the file.
  if (removed > 0) TRY(save(std::move(content)).map_error(backend_error));
  return removed;
}

Result<> MemoryStore::ensure_loaded() {
  if (content_) return {};

  const auto text = os::read_file(file_, max_file_size);
  if (text) {
    content_ = TRY(json::read<core::MemoryFile>(*text).context("invalid memory store: "));
  } else if (text.error().kind() == std::errc::no_such_file_or_directory) {
    // Only a missing file counts as an empty store. Treating other read errors this way would let
    // the next save replace records that could not be read.
    content_.emplace();
  } else {
    return fail(text.error());
  }
  return {};
}

Result<> MemoryStore::save(core::MemoryFile content) {
  // If this fails, content_ keeps its old value and still agrees with the last successful read or
  // write.
  TRY(os::replace_file(file_, json::write(content, json::Layout::Pretty)));
  content_ = std::move(content);
  return {};
}

}  // namespace tavix
