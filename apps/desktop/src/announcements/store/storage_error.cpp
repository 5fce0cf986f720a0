/*
 * Keeps the database's own message in the log and gives callers a fixed one in its place.
 */
#include "announcements/store/storage_error.h"

#include <tavix/base/log.h>

namespace tavix::announcements {
namespace {

constexpr Log logger{"tavix_desktop::announcements"};

}  // namespace

Error storage_error(const Error& cause) {
  logger.error("announcement database: {}", cause.message());
  return Error("Could not access announcement history.");
}

}  // namespace tavix::announcements
