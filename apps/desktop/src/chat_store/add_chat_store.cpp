#include "chat_store/add_chat_store.h"

#include <atomic>
#include <memory>

#include <tavix/base/known_secrets.h>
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
  // Not at start-up, but before what a peer says is first concealed (a mail that arrives before any turn, a
  // server's notice) and before a model is first asked or a tool first answered, whether or not that reads a
  // key; and never with a prompt to unlock the keyring, which a keyless turn has no reason to show, and
  // which would come back at each request once dismissed. Until the keyring opens (a turn that needs a key
  // asks as it always did, or the person logs in), only the program's own secrets are known, and the log
  // says so once.
  assembly.secrets->learn_kept_with([&store, told = std::make_shared<std::atomic<bool>>(false)] {
    if (store.learn_every_stored_secret()) {
      told->store(false);
      return true;
    }
    if (!told->exchange(true)) {
      logger.warn(
          "the system keyring could not be read without asking to unlock it, so the keys and tokens saved in "
          "Tavix are not yet hidden from what agents and models read (those of its own environment are); "
          "they are learned at the first request after it opens");
    }
    return false;
  });

  // The first of the start actions, before any loop that hears a peer begins: by then every learner that the
  // store calls has been added.
  assembly.on_start(StartStep::Skills,
                    [&secrets = *assembly.secrets] { secrets.learn_kept_before_conceals(); });
  assembly.on_start(StartStep::Skills, [&store] {
    const auto synced = store.plugins().sync_plugin_skills();
    if (!synced) logger.warn("could not read the installed plugins: {}", synced.error().message());
  });
  return store;
}

}  // namespace tavix
