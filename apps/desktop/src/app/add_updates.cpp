/*
 * Makes the updater, registers its commands and starts its checks at the Updates step.
 */
#include "app/assembly.h"
#include "app/features.h"
#include "context/identity.h"
#include "updates/updates.h"

namespace tavix::app {

void add_updates(Assembly& assembly) {
  auto& updates =
      assembly.make<updates::Updates>(std::string(context::version()), nullptr, assembly.data_folder,
                                      assembly.events, assembly.workers, assembly.clock);
  // make() files the object under its own type only. This second entry lets get<UpdateGate>() find
  // the same object.
  assembly.provide<updates::UpdateGate>(updates);
  updates::add_update_commands(assembly.commands, updates);
  assembly.on_start(StartStep::Updates, [&updates] { updates.spawn_update_checks(); });
}

}  // namespace tavix::app
