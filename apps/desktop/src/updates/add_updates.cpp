/*
 * Builds the update service for the assembly and hands it back as the gate that new work asks. The
 * updater behind it depends on the deployment's settings, and the service is created either way,
 * so callers always get a gate.
 */
#include "updates/add_updates.h"

#include "assembly/assembly.h"
#include "context/identity.h"
#include "updates/feed_updater.h"
#include "updates/updates.h"

namespace tavix::updates {
namespace {

// Returns null unless both the feed and the public key are configured, since one is of no use
// without the other.
Updater* make_updater(Assembly& assembly) {
  const auto& deployment = assembly.deployment;
  if (deployment.update_feed.empty() || deployment.update_public_key.empty()) return nullptr;
  return &assembly.make<FeedUpdater>(FeedOptions{.feed = deployment.update_feed,
                                                 .public_key = deployment.update_public_key,
                                                 .current_version = std::string(context::version()),
                                                 .program_folder = assembly.program.parent_path()},
                                     assembly.http, assembly.desktop.lifecycle);
}

}  // namespace

UpdateGate& add_updates(Assembly& assembly) {
  auto& updates =
      assembly.make<Updates>(std::string(context::version()), make_updater(assembly), assembly.data_folder,
                             assembly.events, assembly.workers, assembly.clock);
  add_update_commands(assembly.commands, updates);
  // Only registered here: the checks begin when the assembly reaches its Updates step.
  assembly.on_start(StartStep::Updates, [&updates] { updates.spawn_update_checks(); });
  return updates;
}

}  // namespace tavix::updates
