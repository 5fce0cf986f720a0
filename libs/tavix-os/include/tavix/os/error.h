#pragma once

#include <cerrno>
#include <system_error>

#include <tavix/base/result.h>

namespace tavix::os {

// A failure in the system's own words. A Wait that ends gives timed_out or operation_canceled.
using SystemError = ErrorOf<std::errc>;

template <typename T = void>
using SystemResult = Result<T, SystemError>;

std::unexpected<SystemError> fail_system(int error_number = errno);
std::unexpected<SystemError> fail_system(std::errc code);
std::unexpected<SystemError> fail_system(const std::error_code& code);

}  // namespace tavix::os
