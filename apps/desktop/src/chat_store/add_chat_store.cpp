#include "chat_store/add_chat_store.h"

#include <tavix/base/log.h>

#include "assembly/assembly.h"
#include "chat_store/chat_store.h"
#include "chat_store/plugins.h"

namespace tavix {
namespace {

constexpr Log logger{"tavix_desktop::chat_store"};

}  // namespace

Result<std::reference_wrapper<ChatStore>> add_chat_store(Assembly& assembly) {
  auto opened = ChatStore::open(assembly.data_folder / "chat.db", assembly.clock, *assembly.credentials,
                                assembly.secrets.get());
  auto& store = assembly.keep(TRY(std::move(opened).context("chat store init failed: ")));

  assembly.on_start(StartStep::Skills, [&store] {
    const auto synced = store.plugins().sync_plugin_skills();
    if (!synced) logger.warn("could not read the installed plugins: {}", synced.error().message());
  });
  return store;
}

}  // namespace tavix
