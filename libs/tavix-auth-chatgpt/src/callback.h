// The loopback address to which the issuer sends the browser back. Any page or program on this machine can
// reach it, so a request without the sign-in's state costs nothing but its own refusal.
#pragma once

#include <string>
#include <string_view>

#include <tavix/os/socket.h>

#include "sign_in_progress.h"

namespace tavix::auth_chatgpt {

// As they were sent in the authorization request.
struct ExpectedCallback {
  std::string_view state;
  std::string_view client_id;
};

struct CallbackGrant {
  std::string code;
  std::string client_id;
};

std::string redirect_uri(const os::Listener& listener);

// Serves one connection after the other until one brings the outcome, or the sign-in ends.
AuthResult<CallbackGrant> serve_sign_in_callback(const os::Listener& listener,
                                                 const ExpectedCallback& expected,
                                                 const SignInProgress& progress);

}  // namespace tavix::auth_chatgpt
