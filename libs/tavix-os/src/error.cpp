/*
 * Turns system error numbers into a SystemError whose kind is the matching errc; the other
 * overloads end in the first, so ENOENT reads "No such file or directory (os error 2)".
 */
#include <tavix/os/error.h>

namespace tavix::os {

std::unexpected<SystemError> fail_system(int error_number) {
  return fail(static_cast<std::errc>(error_number),
              fmt::format("{} (os error {})", std::generic_category().message(error_number), error_number));
}

std::unexpected<SystemError> fail_system(std::errc code) {
  return fail_system(static_cast<int>(code));
}

std::unexpected<SystemError> fail_system(const std::error_code& code) {
  return fail_system(code.value());
}

}  // namespace tavix::os
