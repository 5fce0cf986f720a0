/*
 * Keeps the origin of a remote server in a small file in the data folder and reports which one
 * this run uses. Every address goes through the same check, both when it is saved and when it is
 * read, so a file edited by hand is held to the same rule. A change reaches the file at once, but
 * the health command keeps the origin that it read when it was added.
 */
#include "system/server_origin.h"

#include <tavix/base/text.h>
#include <tavix/net/url.h>

#include "context/identity.h"

namespace tavix::system {
namespace {

constexpr std::string_view server_file = "server.txt";
constexpr std::size_t max_server_file_size = 4096;

enum class RuntimeMode { Local, Remote };
constexpr auto enum_names(RuntimeMode) {
  return names<RuntimeMode>({{RuntimeMode::Local, "local"}, {RuntimeMode::Remote, "remote"}});
}

struct RuntimeHealth {
  RuntimeMode mode = RuntimeMode::Local;
  std::string version;
  std::optional<std::string> origin;
  bool rpc_ready = true;

  static constexpr auto fields = json::fields("mode", &RuntimeHealth::mode,        //
                                              "version", &RuntimeHealth::version,  //
                                              "origin", &RuntimeHealth::origin,    //
                                              "rpcReady", &RuntimeHealth::rpc_ready);
};

std::optional<std::string> web_origin_of(std::string_view address) {
  const auto url = net::Url::parse(text::trim(address));
  if (!url || !url->is_web()) return std::nullopt;
  return url->origin();
}

Result<> write_server_origin(const os::Path& data_folder, std::string_view address) {
  // A blank address removes the file, which makes the next start local again.
  if (text::is_blank(address))
    return os::remove_file(data_folder / server_file).context("failed to remove the server origin: ");
  const auto origin = web_origin_of(address);
  // Checked before the file is touched, so a refused address leaves the stored origin as it was.
  if (!origin) return fail("The server origin must be an http or https address.");
  return os::replace_file(data_folder / server_file, *origin).context("failed to save the server origin: ");
}

}  // namespace

std::optional<std::string> read_server_origin(const os::Path& data_folder) {
  // A failed read becomes empty text, which is no web address, so any failure means the local
  // mode.
  return web_origin_of(os::read_file(data_folder / server_file, max_server_file_size).value_or(""));
}

void add_server_commands(ipc::CommandTable& table, const os::Path& data_folder) {
  // Read once: the window stays where it was pointed at start-up.
  table.add("runtime_health", {}, [origin = read_server_origin(data_folder)] {
    return RuntimeHealth{origin ? RuntimeMode::Remote : RuntimeMode::Local, std::string(context::version()),
                         origin};
  });
  table.add("server_set", {"origin"},
            [data_folder](const ipc::Caller& caller, const std::optional<std::string>& origin) -> Result<> {
              // A page from a remote server cannot change where the window will point.
              if (!caller.is_embedded_page) return fail("Only the program's own page can change the server.");
              // An absent origin counts as blank and so clears the setting.
              return write_server_origin(data_folder, origin.value_or(""));
            });
}

}  // namespace tavix::system
