#pragma once

#include <tavix/base/log.h>
#include <tavix/base/result.h>

namespace tavix::chat {

inline constexpr Log logger{"tavix_desktop::chat"};

// For bookkeeping at the edge of a turn, which never stops it.
template <typename T>
void warn_on_failure(std::string_view what, const Result<T>& result) {
  if (!result) logger.warn("{}: {}", what, result.error().message());
}

}  // namespace tavix::chat
