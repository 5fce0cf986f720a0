/*
 * Builds errors from messages; adding a prefix makes a new Error and keeps the old.
 */
#include <tavix/base/result.h>

namespace tavix {

Error Error::prefixed(std::string_view prefix) const {
  return Error(std::string(prefix) + message_);
}

std::unexpected<Error> fail(std::string_view message) {
  return std::unexpected(Error(std::string(message)));
}

}  // namespace tavix
