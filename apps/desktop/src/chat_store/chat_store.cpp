#include "chat_store/chat_store.h"

#include <tavix/base/known_secrets.h>
#include <tavix/base/log.h>
#include <tavix/sql/database.h>

#include "chat_store/mcp_servers.h"
#include "chat_store/messages.h"
#include "chat_store/search_indexer.h"
#include "chat_store/secret_cipher.h"
#include "chat_store/settings.h"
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
      known_(known),
      clock_(clock),
      search_indexer_(std::make_unique<SearchIndexer>(*this)) {
  if (known) secrets_->learn_stored_with([this] { return learn_stored_secrets(); });
}

// A value that cannot be decrypted is not known, and would not be the next time either; one whose key the
// keyring did not give may be the next time.
bool ChatStore::learn_stored_secrets() {
  // One new search for them all.
  const KnownSecrets::Batch batch(*known_);
  const auto keys = database_->query<std::pair<std::string, std::string>>(
      "SELECT name, api_key FROM model_providers WHERE api_key <> ''");
  if (!keys) return false;
  // Revealing teaches the filter the clear value; the label says whose it is, should it be sent.
  const auto reveal = [&](const std::string& stored, std::string label) {
    if (const auto clear = secrets_->reveal(stored)) label_secret(*clear, std::move(label));
  };
  for (const auto& [name, key] : *keys) reveal(key, provider_key_label(name));
  const std::pair<std::string_view, std::string_view> settings[] = {
      {setting::e2b_api_key, "the E2B key"},
      {setting::composio_key, "the Composio key"},
      {setting::legacy_model_api_key, "the model's key"},
  };
  for (const auto& [name, label] : settings) {
    const auto value =
        database_->query_optional<std::string>("SELECT value FROM settings WHERE key = ?", name);
    if (!value) return false;
    if (*value) reveal(**value, std::string(label));
  }
  bool read = mcp_servers().list_mcp_servers().has_value();
  for (const auto& learner : learners_) read = learner() && read;
  return read && !secrets_->key_out_of_reach();
}

std::string ChatStore::provider_key_label(std::string_view provider_name) {
  return fmt::format("the key of provider {}", provider_name);
}

void ChatStore::label_secret(std::string_view clear, std::string label) {
  if (known_ && !clear.empty()) known_->label(clear, std::move(label));
}

bool ChatStore::learn_every_stored_secret() {
  return secrets_->learn_stored();
}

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
