#pragma once

#include <tavix/base/log.h>
#include <tavix/base/result.h>

namespace tavix::chat {

inline constexpr Log logger{"tavix_desktop::chat"};

// For bookkeeping at the edge of a turn, which never stops it.
template <typename T, typename E>
void warn_on_failure(std::string_view what, const Result<T, E>& result) {
  logger.warn_on_failure(what, result);
}

}  // namespace tavix::chat
