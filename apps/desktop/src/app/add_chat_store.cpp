/*
 * Opens the chat database, gives it to the assembly to keep, and syncs the plugins' skills at
 * start. A database that does not open is returned as an error.
 */
#include <tavix/base/log.h>

#include "app/assembly.h"
#include "app/features.h"
#include "chat_store/chat_store.h"
#include "chat_store/plugins.h"

namespace tavix::app {
namespace {

constexpr Log logger{"tavix_desktop::chat_store"};

}  // namespace

Result<> add_chat_store(Assembly& assembly) {
  auto opened = ChatStore::open(assembly.data_folder / "chat.db", assembly.clock, *assembly.credentials,
                                assembly.secrets.get());
  auto& store = assembly.keep(TRY(std::move(opened).context("chat store init failed: ")));

  assembly.on_start(StartStep::Skills, [&store] {
    // A failed sync is only logged, so plugins that cannot be read do not keep the program from
    // starting.
    const auto synced = store.plugins().sync_plugin_skills();
    if (!synced) logger.warn("could not read the installed plugins: {}", synced.error().message());
  });
  return {};
}

}  // namespace tavix::app
