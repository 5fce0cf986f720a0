/*
 * Gives the corporate mail code one logger under a fixed name.
 */
#pragma once

#include <tavix/base/log.h>

namespace tavix::corporate_mail {

inline constexpr Log logger{"tavix_desktop::corporate_mail"};

}  // namespace tavix::corporate_mail
