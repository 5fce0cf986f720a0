/*
 * Picks a mode by the first argument and turns its outcome into an exit code. An observation reads
 * the pairing, starts the companion with a fresh session id, asks over the pipe of that id, and
 * gives the answer out only if the companion then also exits with 0. The session id ties the
 * child, the pipe and the clean-up together.
 */
#include "skerv/modes.h"

#include <tavix/base/encoding.h>
#include <tavix/base/scope_exit.h>
#include <tavix/base/text.h>
#include <tavix/os/process.h>

#include "skerv/console.h"
#include "skerv/observation.h"
#include "skerv/pipe.h"

namespace tavix::skerv {
namespace {

using Arguments = std::span<char* const>;

constexpr std::string_view companion_name = "skerv-windows";
constexpr std::string_view not_located = "Could not locate the installed Skerv companion";
constexpr std::size_t session_id_bytes = 16;

Result<> pair(Arguments arguments) {
  if (arguments.size() != 2)
    return fail("Usage: tavix-desktop --skerv-pair <signed-tavix-sha256> <signed-skerv-sha256>");
  return write_pairing(arguments[0], arguments[1]);
}

Result<> unpair(Arguments arguments) {
  if (!arguments.empty()) return fail("Usage: tavix-desktop --skerv-unpair");
  return remove_pairing();
}

Result<> observe(Arguments arguments, const std::string& public_key) {
  if (arguments.size() != 1) return fail("Usage: tavix-desktop --skerv-observe <decimal-hwnd>");
  // Text that is no integer becomes 0 as well, so one check refuses both "0" and "0x10".
  const auto window = text::parse_integer<std::uint64_t>(arguments[0]).value_or(0);
  if (window == 0) return fail("Invalid window handle");
  const auto pairing = TRY(read_pairing());
  const auto cancel = TRY(Cancellation::install());
  const auto companion = TRY(os::own_executable().or_fail(not_located)).parent_path() / companion_name;
  const auto owner =
      TRY(observe_through(companion, {pairing.companion_sha256, public_key}, window, cancel->token()));
  fmt::print("{}\n", owner);
  return {};
}

// It is started through the descriptor that was checked, so nobody can put another file under its name in
// between.
Result<os::Child> start_companion(const os::Path& path, const TrustedImage& trusted,
                                  const std::string& session_id, const std::stop_token& cancel) {
  const auto image = TRY(os::open_regular_file(path).or_fail(not_located));
  TRY(verify_image(image, path, trusted, cancel)
          .or_fail("The installed Skerv companion does not match the signed pairing"));
  // The child resolves this path against its own descriptors, so the image has to be shared with
  // it under the same number.
  return os::Child::start({.program = fmt::format("/proc/self/fd/{}", image.get()),
                           .arguments = {session_id},
                           .output = os::Stream::Null,
                           .errors = os::Stream::Null,
                           .shared_descriptors = {image.get()}})
      .or_fail("Could not start the installed Skerv companion");
}

}  // namespace

Result<std::uint32_t> observe_through(const os::Path& companion, const TrustedImage& trusted,
                                      std::uint64_t window, const std::stop_token& cancel) {
  // 16 bytes become 32 digits, the length that is_session_id demands.
  const auto session_id = encode_hex(crypto::random_bytes(session_id_bytes));
  // Being declared before the child, this runs after the child object is destroyed, and on every
  // early return. It removes the socket that a companion ended by force would leave.
  const ScopeExit clean_up([&] { remove_pipe(session_id); });
  const auto child = TRY(start_companion(companion, trusted, session_id, cancel));
  const auto owner = TRY(skerv_observe_client(session_id, window, trusted, cancel)
                             .or_fail("Skerv did not return an authenticated observation for this window"));
  // A wait that fails or runs out of time counts as -1, so it is refused just like an exit code
  // other than 0. The owner is already known here, but it is withheld.
  if (child.wait(Wait::at_most(step_limit, cancel)).value_or(-1) != 0)
    return fail("Skerv did not complete the observation session");
  return owner;
}

std::optional<int> run_companion_cli(Arguments arguments, const std::string& public_key) {
  // Without arguments the mode is empty and matches nothing, so the caller gets nullopt and no
  // exit code.
  const std::string_view mode = arguments.empty() ? "" : arguments.front();
  if (mode == "--skerv-pair") return exit_code_of(pair(arguments.subspan(1)));
  if (mode == "--skerv-unpair") return exit_code_of(unpair(arguments.subspan(1)));
  if (mode == "--skerv-observe") return exit_code_of(observe(arguments.subspan(1), public_key));
  return std::nullopt;
}

}  // namespace tavix::skerv
