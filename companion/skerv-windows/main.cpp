// Tells the paired main program, once, which process owns a window.
#include <span>

#include "context/deployment.h"
#include "skerv/console.h"
#include "skerv/observation.h"
#include "window_owner.h"

namespace tavix::skerv {
namespace {

Result<> companion_main(std::span<char*> arguments) {
  if (arguments.size() != 1) return fail("Usage: skerv-windows <session-id>");
  if (!is_session_id(arguments[0])) return fail("Invalid session ID");
  const auto pairing = TRY(read_pairing());
  const auto cancel = TRY(Cancellation::install());
  const TrustedImage client{pairing.desktop_sha256, context::Deployment::built_in().companion_public_key};
  return serve_observation(arguments[0], client, &window_owner, cancel->token())
      .or_fail("Skerv session failed, was cancelled or rejected the peer");
}

}  // namespace
}  // namespace tavix::skerv

int main(int count, char** arguments) {
  return tavix::skerv::exit_code_of(
      tavix::skerv::companion_main(std::span(arguments, static_cast<std::size_t>(count)).subspan(1)));
}
