#include "app/assembly.h"
#include "app/features.h"
#include "system/server_origin.h"

namespace tavix::app {

void add_system(Assembly& assembly) {
  system::add_server_commands(assembly.commands, assembly.data_folder);
}

}  // namespace tavix::app
