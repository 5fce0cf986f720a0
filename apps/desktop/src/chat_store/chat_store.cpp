#include "chat_store/chat_store.h"

#include <tavix/base/log.h>
#include <tavix/sql/database.h>

#include "chat_store/messages.h"
#include "chat_store/search_indexer.h"
#include "chat_store/secret_cipher.h"
#include "chat_store/skills.h"
#include "embedded/chat_store_migrations.h"

namespace tavix {
namespace {

constexpr Log logger{"tavix_desktop::chat_store"};

}  // namespace

Result<std::unique_ptr<ChatStore>> ChatStore::open(const std::filesystem::path& file, Clock& clock,
                                                   os::CredentialStore& credentials, KnownSecrets* known) {
  auto database = TRY(sql::Database::open(file.string()));
  TRY(database->migrate(chat_store_migrations()));
  std::unique_ptr<ChatStore> store(new ChatStore(std::move(database), clock, credentials, known));
  TRY(store->skills().seed_builtin_skills());
  // Searches would write it otherwise, and a store that cannot write yet can still be read.
  if (const auto indexed = store->messages().index_new_messages(); !indexed)
    logger.warn("could not index the messages left unindexed: {}", indexed.error().message());
  return store;
}

ChatStore::ChatStore(std::unique_ptr<sql::Database> database, Clock& clock, os::CredentialStore& credentials,
                     KnownSecrets* known)
    : database_(std::move(database)),
      secrets_(std::make_unique<SecretCipher>(credentials, known)),
      clock_(clock),
      search_indexer_(std::make_unique<SearchIndexer>(*this)) {}

ChatStore::~ChatStore() = default;

std::string ChatStore::now() {
  return stored_time(clock_.now());
}

// "+" sorts before "." and the digits, which "Z" does not.
std::string stored_time(Timestamp moment) {
  auto text = format_timestamp(moment);
  text.pop_back();
  return text + "+00:00";
}

}  // namespace tavix
