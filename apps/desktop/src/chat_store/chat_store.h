#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tavix/base/clock.h>
#include <tavix/base/result.h>

namespace tavix {

class KnownSecrets;

namespace os {
class CredentialStore;
}
namespace sql {
class Database;
}

class BotStore;
class CompanyChannels;
class McpServerStore;
class MessageStore;
class PluginStore;
class ProviderStore;
class RoutineStore;
class SearchIndexer;
class SecretCipher;
class SettingStore;
class SkillStore;
class TeamStore;
class ThreadStore;
class UsageStore;

// The handle on chat.db. The application owns one and lends it out; it is safe on any thread.
//
// The queries are grouped by topic, each in a header of its own, so a caller includes only those it uses:
//
//   #include "chat_store/bots.h"
//   const auto bot = TRY(store.bots().get_bot(id));
//
// A feature with tables of its own in this database keeps its own queries, over database().
class ChatStore {
 public:
  // Creates or migrates the database and seeds the built-in skills. The credential store is not touched
  // until a secret is saved or read; `known`, when given, learns every secret saved or read, and all those
  // stored here the first time that the key which opens them is read.
  static Result<std::unique_ptr<ChatStore>> open(const std::filesystem::path& file, Clock& clock,
                                                 os::CredentialStore& credentials,
                                                 KnownSecrets* known = nullptr);
  ~ChatStore();

  BotStore bots();
  CompanyChannels company();
  McpServerStore mcp_servers();
  MessageStore messages();
  PluginStore plugins();
  ProviderStore providers();
  RoutineStore routines();
  SettingStore settings();
  SkillStore skills();
  TeamStore teams();
  ThreadStore threads();
  UsageStore usage();

  sql::Database& database() { return *database_; }
  SearchIndexer& search_indexer() { return *search_indexer_; }
  SecretCipher& secrets() { return *secrets_; }
  // Says to the filter, if there is one, what a stored secret is (`KnownSecrets::label`).
  static std::string provider_key_label(std::string_view provider_name);
  void label_secret(std::string_view clear, std::string label);
  // Secrets that others keep for what is stored here, such as a connection's sign-in or a mailbox's
  // password, learned with those of this store the first time one is read. `learner` answers false when
  // they could not be read. It reads the keyring only without a prompt. Added at start-up.
  void learn_also(std::function<bool()> learner) { learners_.push_back(std::move(learner)); }
  // For those others, and for whatever must know them all before it goes on: makes every stored secret
  // known, if that was not done before, and tells whether they are (not while the keyring is out of reach).
  // Never asks to unlock the keyring: until something else opens it, answers false.
  bool learn_every_stored_secret();
  Clock& clock() { return clock_; }
  // The present moment, as stored_time() writes it.
  std::string now();

 private:
  ChatStore(std::unique_ptr<sql::Database> database, Clock& clock, os::CredentialStore& credentials,
            KnownSecrets* known);

  // Reveals every secret stored here, each of which `known` learns; false when they could not be read.
  bool learn_stored_secrets();

  std::unique_ptr<sql::Database> database_;
  std::unique_ptr<SecretCipher> secrets_;
  KnownSecrets* const known_;
  std::vector<std::function<bool()>> learners_;
  Clock& clock_;
  std::unique_ptr<SearchIndexer> search_indexer_;  // last: its thread uses the rest
};

// The base of each topic's queries: a view of the store that costs nothing to make.
class StorePart {
 public:
  explicit StorePart(ChatStore& store) : store_(store) {}

 protected:
  sql::Database& database() const { return store_.database(); }

  ChatStore& store_;
};

// A moment as chat.db holds it: RFC 3339 ending in "+00:00". Such texts sort as the moments do.
std::string stored_time(Timestamp moment);

}  // namespace tavix
