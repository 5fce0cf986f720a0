#include <tavix/e2b/service.h>
#include <tavix/vm/pool.h>
#include <tavix/vm/qemu_runtime.h>

#include "app/assembly.h"
#include "app/features.h"
#include "context/identity.h"
#include "system/server_origin.h"

namespace tavix::app {
namespace {

std::vector<std::string> window_origins(const os::Path& data_folder) {
  std::vector origins{std::string(context::embedded_origin)};
  if (auto server = system::read_server_origin(data_folder)) origins.push_back(std::move(*server));
  return origins;
}

}  // namespace

void add_computers(Assembly& assembly) {
  const auto& data_folder = assembly.data_folder;
  assembly.make<e2b::E2bService>(assembly.http, assembly.deployment.e2b_api_origin,
                                 assembly.deployment.e2b_domain);

  auto& runtime = assembly.keep(
      vm::open_qemu_runtime({.catalog_folder = data_folder / "vms",
                             .image_folder = vm::default_image_folder().value_or(data_folder / "images")}));
  assembly.make<vm::VmPool>(runtime, assembly.clock,
                            vm::RelayOptions{.window_origins = window_origins(data_folder)});
  assembly.on_quit([&runtime] { runtime.stop_all(); });
}

}  // namespace tavix::app
