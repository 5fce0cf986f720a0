#include "system/server_origin.h"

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

}  // namespace

std::optional<std::string> read_server_origin(const os::Path& data_folder) {
  const auto url =
      net::Url::parse(os::read_file(data_folder / server_file, max_server_file_size).value_or(""));
  if (!url || !url->is_web()) return std::nullopt;
  return url->origin();
}

void add_server_commands(ipc::CommandTable& table, const os::Path& data_folder) {
  // Read once: the window stays where it was pointed at start-up.
  table.add("runtime_health", {}, [origin = read_server_origin(data_folder)] {
    return RuntimeHealth{origin ? RuntimeMode::Remote : RuntimeMode::Local, std::string(context::version()),
                         origin};
  });
}

}  // namespace tavix::system
