// Prints the interface's `bindings` module, from the command table of a back end that is never started.
#include <cstdlib>

#include <tavix/testing/paths.h>

#include "app/app.h"
#include "ipc/bindings.h"
#include "recording_desktop.h"

namespace tavix {
namespace {

Result<std::string> generate() {
  const test::TempFolder folder;
  setenv("XDG_DATA_HOME", folder.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe): no thread runs yet
  driver::RecordingDesktop desktop([](std::string_view, std::string_view) {});
  const auto app = TRY(app::App::create({
      .desktop = desktop.interfaces(),
      .open_credential_store =
          [&](std::stop_token) { return os::open_credential_file(folder / "credentials.json"); },
  }));
  return ipc::typescript_bindings(app->commands());
}

}  // namespace
}  // namespace tavix

int main() {
  const auto bindings = tavix::generate();
  if (!bindings) {
    fmt::print(stderr, "{}\n", bindings.error().message());
    return EXIT_FAILURE;
  }
  fmt::print("{}", *bindings);
}
