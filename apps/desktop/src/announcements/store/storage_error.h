#pragma once

#include <utility>

#include <tavix/base/result.h>

namespace tavix::announcements {

// Logs the cause and gives the one sentence that the user is shown for any failure of announcements.db.
Error storage_error(const Error& cause);

// For the result of a statement, or of reading what a statement gave: TRY(stored(database.execute(…))).
template <typename T, typename E>
Result<T> stored(Result<T, E> result) {
  return std::move(result).map_error([](const Error& cause) { return storage_error(cause); });
}

}  // namespace tavix::announcements
