/*
 * Checks that stored secrets are encrypted on disk, survive a restart, and are made known to the
 * KnownSecrets filter that conceals them in text. Most tests save secrets, close the store, change
 * the keyring file or hand in another keyring, and open the same chat.db again. The closing
 * matters, because a store that has already opened its key would not show how it copes without
 * one. The failure cases hold the store to one rule: a keyring that cannot be read must cost no
 * stored secret.
 */
#include <chrono>
#include <future>
#include <thread>

#include <tavix/base/known_secrets.h>

#include "chat_store/mcp_servers.h"
#include "chat_store/providers.h"
#include "chat_store/settings.h"
#include "chat_store/testing/store_fixture.h"

namespace tavix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

constexpr std::string_view secret_settings[] = {"e2bApiKey", "composioKey", "modelApiKey"};

class Secrets : public StoreFixture {
 protected:
  Result<std::optional<std::string>> read_key() {
    return store->settings().get_setting(setting::e2b_api_key);
  }
  Result<> save_key(std::string_view key) { return store->settings().set_setting(setting::e2b_api_key, key); }

  // Each value that must stay hidden contains "canary", so one search finds a leak from any of
  // these fields. The empty argument checks that blanks come back in their place.
  const McpServerConfig server{.id = "files",
                               .command = "serve",
                               .args = {"--token", "canary-argument", ""},
                               .env = {{"TOKEN", "canary-env"}},
                               .url = "https://mcp.test/canary-url",
                               .headers = {{"Authorization", "canary-header"}}};
};

TEST_F(Secrets, NeverReachTheDiskInTheClearAndReadBackAfterARestart) {
  for (const auto key : secret_settings) must(store->settings().set_setting(key, "canary-setting"));
  const auto id = must(store->providers().save_provider({"", "A", "http://a", "canary-first"})).id;
  // Replaces the first key, so that the search below also covers text left behind by an
  // overwritten row.
  must(store->providers().save_provider({id, "A", "http://a", "canary-second"}));
  must(store->mcp_servers().upsert_mcp_server(server));

  // Recent writes sit in the write-ahead log while the store is open. Without this check the
  // search could pass without having looked at them.
  ASSERT_TRUE(std::filesystem::exists(folder / "chat.db-wal"));
  for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_FALSE(read_file(file).contains("canary")) << file;
  }

  reopen();
  for (const auto key : secret_settings)
    EXPECT_EQ(must(store->settings().get_setting(key)), "canary-setting");
  EXPECT_EQ(must(store->providers().provider_credentials(id)).api_key, "canary-second");
  EXPECT_THAT(must(store->mcp_servers().list_mcp_servers()), ElementsAre(server));
}

// After a restart, reading one secret makes every stored one known: a turn that reads its provider's key
// conceals the keys of the others, E2B's and an MCP server's header all the same.
TEST_F(Secrets, TheFirstReadAfterARestartLearnsEveryStoredSecret) {
  must(store->providers().save_provider({"", "A", "http://a", "sk-prov-a-3f9a27c1"}));
  const auto b = must(store->providers().save_provider({"", "B", "http://b", "sk-prov-b-8d20e4f6"})).id;
  must(store->settings().set_setting(setting::e2b_api_key, "e2b-7c41d09ab3"));
  must(store->settings().set_setting(setting::composio_key, "ck-composio-6d2e18"));
  auto keyed = server;
  keyed.headers = {{"Authorization", "hdr-token-81cd4e02"}};
  must(store->mcp_servers().upsert_mcp_server(keyed));
  // Closed first, so that the store opened next starts with an empty filter and has to learn from
  // what is on disk.
  store.reset();

  KnownSecrets restarted;
  // The filter is declared before the store that holds its address, so it is destroyed after it.
  const auto reopened = must(ChatStore::open(folder / "chat.db", clock, *credentials, &restarted));
  // Another keeper's secret, such as a sign-in, which it reads when asked; it is asked until it could.
  int asked = 0;
  // Returns false on the first call and true on the second. Once it has returned true it is not
  // called again, which is why the count ends at 2 despite the repeated requests below.
  reopened->learn_also([&] {
    restarted.learn("sign-in-5e0b77aa19");
    return ++asked > 1;
  });
  // Opening the store alone teaches the filter nothing; the text comes back unchanged.
  EXPECT_EQ(restarted.conceal("sk-prov-a-3f9a27c1"), "sk-prov-a-3f9a27c1");
  // Only B's key is read, yet the next check expects A's key, both settings, the header and the
  // sign-in to be concealed.
  must(reopened->providers().provider_credentials(b));
  EXPECT_EQ(restarted.conceal("a sk-prov-a-3f9a27c1 e e2b-7c41d09ab3 c ck-composio-6d2e18 h "
                              "hdr-token-81cd4e02 s sign-in-5e0b77aa19"),
            "a *** e *** c *** h *** s ***");
  // Each by what it is, for a person asked to let it go out.
  EXPECT_EQ(restarted.label_of("sk-prov-a-3f9a27c1"), "the key of provider A");
  EXPECT_EQ(restarted.label_of("e2b-7c41d09ab3"), "the E2B key");
  // The header is concealed like the others but has no label, so the answer is empty.
  EXPECT_EQ(restarted.label_of("hdr-token-81cd4e02"), "");
  // A key saved after the learning is made known by the save itself, with its label.
  must(reopened->providers().save_provider({"", "C", "http://c", "sk-prov-c-1a2b3c4d"}));
  EXPECT_EQ(restarted.label_of("sk-prov-c-1a2b3c4d"), "the key of provider C");
  reopened->learn_every_stored_secret();
  reopened->learn_every_stored_secret();
  EXPECT_EQ(asked, 2);
}

// A turn that reads its key while another thread is still learning waits until every stored secret is known.
TEST_F(Secrets, AReadDuringTheLearningWaitsUntilItEnds) {
  const auto b = must(store->providers().save_provider({"", "B", "http://b", "sk-prov-b-8d20e4f6"})).id;
  must(save_key("e2b-7c41d09ab3"));
  store.reset();

  KnownSecrets restarted;
  const auto reopened = must(ChatStore::open(folder / "chat.db", clock, *credentials, &restarted));
  std::promise<void> started;
  std::promise<void> release;
  // A shared future can be copied, and so can the lambda that holds it. The promise may be set
  // only once, so the lambda must not run a second time; returning true sees to that.
  reopened->learn_also([&, gate = release.get_future().share()] {
    started.set_value();
    gate.wait();
    restarted.learn("sign-in-5e0b77aa19");
    return true;
  });
  std::thread first([&] { must(reopened->providers().provider_credentials(b)); });
  // Holds back the second thread until the first is inside the learning, otherwise the second
  // could become the one that learns.
  started.get_future().wait();
  std::string seen_by_second;
  std::thread second([&] {
    EXPECT_EQ(must(reopened->settings().get_setting(setting::e2b_api_key)), "e2b-7c41d09ab3");
    // Had the read returned early, the sign-in would not be learned yet and this would give "s
    // sign-in-5e0b77aa19".
    seen_by_second = restarted.conceal("s sign-in-5e0b77aa19");
  });
  // Gives the second thread time to reach its read. If the pause is too short the test proves
  // less, but it does not fail a store that waits properly.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  release.set_value();
  // Both joins come before the string is compared, since the second thread writes it without a
  // lock.
  first.join();
  second.join();
  EXPECT_EQ(seen_by_second, "s ***");
}

TEST_F(Secrets, ALockedKeyringFailsOnlyWhatNeedsItAndLosesNothing) {
  must(save_key("first"));
  must(store->mcp_servers().upsert_mcp_server(server));
  // The intact keyring is kept to be put back later, which stands for the person unlocking it.
  const auto keyring = read_file(credential_file);
  write_file(credential_file, "locked");
  // A new store has no key in memory, so it must go to the keyring that is now locked.
  reopen();

  EXPECT_THAT(error_of(save_key("second")), HasSubstr("Unlock it"));
  EXPECT_THAT(error_of(read_key()), HasSubstr("Unlock it"));
  // Whether a setting exists can be told without decrypting it.
  EXPECT_TRUE(must(store->settings().has_setting(setting::e2b_api_key)));
  // An empty value, a provider without a key and its resolution hold nothing to encrypt or
  // decrypt, so a locked keyring does not stop them.
  must(store->settings().set_setting(setting::composio_key, ""));
  must(store->providers().save_provider({.name = "Local", .base_url = "http://localhost"}));
  must(store->providers().resolve_model_connection("any", false));
  // The listed server lacks the secrets that could not be read. Saving it back must fail, or the
  // blanks would replace the stored values.
  EXPECT_FALSE(store->mcp_servers().upsert_mcp_server(must(store->mcp_servers().list_mcp_servers()).at(0)));

  write_file(credential_file, keyring);
  // The same store succeeds without being reopened, so the earlier failure was not remembered as
  // final.
  EXPECT_EQ(must(read_key()), "first");
  EXPECT_THAT(must(store->mcp_servers().list_mcp_servers()), ElementsAre(server));
}

// Asked to make every stored secret known while the keyring is locked, the store says that it could not and
// is asked again, until the keyring opens: nothing that needs no key counts as all of them.
TEST_F(Secrets, ALockedKeyringLeavesTheStoredSecretsToLearnOnceItOpens) {
  must(store->providers().save_provider({"", "A", "http://a", "sk-prov-a-3f9a27c1"}));
  must(save_key("e2b-7c41d09ab3"));
  const auto keyring = read_file(credential_file);
  write_file(credential_file, "locked");
  store.reset();

  KnownSecrets restarted;
  const auto reopened = must(ChatStore::open(folder / "chat.db", clock, *credentials, &restarted));
  // False tells the caller that secrets remain unknown; a true here would let them pass through
  // the filter unnoticed.
  EXPECT_FALSE(reopened->learn_every_stored_secret());
  EXPECT_EQ(restarted.conceal("sk-prov-a-3f9a27c1"), "sk-prov-a-3f9a27c1");
  write_file(credential_file, keyring);
  EXPECT_TRUE(reopened->learn_every_stored_secret());
  EXPECT_EQ(restarted.conceal("a sk-prov-a-3f9a27c1 e e2b-7c41d09ab3"), "a *** e ***");
}

// Learning never asks to unlock the keyring, however often it is asked; the first read that may ask, and
// opens the key, learns them all.
TEST_F(Secrets, LearningLeavesALockedKeyringLockedUntilAReadThatMayAsk) {
  must(store->providers().save_provider({"", "A", "http://a", "sk-prov-a-3f9a27c1"}));
  must(save_key("e2b-7c41d09ab3"));
  // Unlike the text "locked" used above, this keeps the entries, so a read that may prompt can
  // still open them.
  write_file(credential_file, with_every_entry_locked(read_file(credential_file)));
  store.reset();

  KnownSecrets restarted;
  const auto reopened = must(ChatStore::open(folder / "chat.db", clock, *credentials, &restarted));
  // The test keyring notes each unlocking here as a line of service and entry, so a missing file
  // means that nobody was asked.
  const auto prompts = folder / "credentials.json.unlocks";
  for (int request = 0; request < 3; ++request) EXPECT_FALSE(reopened->learn_every_stored_secret());
  EXPECT_FALSE(std::filesystem::exists(prompts));
  EXPECT_EQ(restarted.conceal("sk-prov-a-3f9a27c1"), "sk-prov-a-3f9a27c1");

  EXPECT_EQ(must(reopened->settings().get_setting(setting::e2b_api_key)), "e2b-7c41d09ab3");
  // Exactly one line: the read asked once, for the one key that opens all the secrets.
  EXPECT_EQ(read_file(prompts), "com.tavix.desktop.chat-store: secrets-key\n");
  EXPECT_EQ(restarted.conceal("a sk-prov-a-3f9a27c1"), "a ***");
  EXPECT_TRUE(reopened->learn_every_stored_secret());
}

// Of a server's headers and environment, what is saved or read teaches the filter of everything that the
// program shows the secrets alone.
TEST_F(Secrets, AServerTeachesOnlyItsSecrets) {
  // Secrets and ordinary values are mixed under names that mislead: DB_PASSWORD holds a common
  // word and PASSWORD_STORE_DIR a path, while X-Tenant holds a random token. The name alone
  // therefore cannot decide what is concealed.
  const McpServerConfig saved{.id = "db",
                              .command = "serve",
                              .env = {{"DB_PASSWORD", "password"},
                                      {"PASSWORD_STORE_DIR", "/home/ada/store"},
                                      {"API_KEY", "sk-live-0123456789"},
                                      {"SMTP_PASSWORD", "correct-horse-battery-staple"},
                                      {"AUTH_MODE", "service_account"}},
                              .headers = {{"Accept", "application/json"},
                                          {"X-Team", "Platform Engineering"},
                                          {"X-Tenant", "Zk8Qx2LmP9wRt5Vy0a"},
                                          {"Authorization", "Bearer tok_9a8b7c6d"},
                                          {"Cookie", "session=Zx81Qa7Lm2Rt9Vb4; theme=dark"}}};
  const std::string ordinary =
      R"(the password field; ls /home/ada/store/docs; "application/json"; Platform Engineering; )"
      "service_account; theme=dark";
  // The first pass learns from saving. The second opens the store with an empty filter and learns
  // from listing the row that the first pass left.
  for (const bool saving : {true, false}) {
    KnownSecrets known;
    store.reset();
    store = must(ChatStore::open(folder / "chat.db", clock, *credentials, &known));
    if (saving)
      must(store->mcp_servers().upsert_mcp_server(saved));
    else
      must(store->mcp_servers().list_mcp_servers());
    // Contains the word "password", which is also the value of DB_PASSWORD; concealing it would
    // spoil ordinary text.
    EXPECT_EQ(known.conceal(ordinary), ordinary);
    // The token is found without the "Bearer" in front of it, so it was learned apart from its
    // scheme.
    EXPECT_EQ(known.conceal("key sk-live-0123456789, token tok_9a8b7c6d, tenant Zk8Qx2LmP9wRt5Vy0a"),
              "key ***, token ***, tenant ***");
    // A password's passphrase, and a cookie's value alone.
    EXPECT_EQ(known.conceal("correct-horse-battery-staple Zx81Qa7Lm2Rt9Vb4"), "*** ***");
  }
}

// Writes go through, reads fail: as when the keyring stays locked for this entry alone.
class UnreadableKeyring final : public os::CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string&, const std::string&) override {
    return fail("the keyring is locked");
  }
  Result<std::optional<std::string>> read_without_prompt(const std::string& service,
                                                         const std::string& entry) override {
    return read(service, entry);
  }
  // Accepts and counts writes, so that a store which tried to save a new key would succeed and be
  // noticed.
  Result<> write(const std::string&, const std::string&, const std::string&) override {
    ++writes;
    return {};
  }
  Result<> remove(const std::string&, const std::string&) override { return {}; }

  int writes = 0;
};

TEST_F(Secrets, AKeyOutOfReachIsNeverReplaced) {
  must(save_key("first"));
  UnreadableKeyring keyring;
  store.reset();
  store = must(ChatStore::open(folder / "chat.db", clock, keyring));

  EXPECT_THAT(error_of(save_key("second")), HasSubstr("Unlock it"));
  EXPECT_THAT(error_of(read_key()), HasSubstr("Unlock it"));
  // A failed read must not be taken for a missing key. A new key written here would take the place
  // of the one that "first" was encrypted with.
  EXPECT_EQ(keyring.writes, 0);

  // Back to the fixture's own keyring, where the old key still opens the old value.
  reopen();
  EXPECT_EQ(must(read_key()), "first");
}

TEST_F(Secrets, WhatALostKeyProtectedFailsAloneAndCanBeEnteredAgain) {
  must(save_key("first"));
  must(store->mcp_servers().upsert_mcp_server(server));
  // The key is gone for good, unlike a locked one, so the message asks to enter the value again
  // instead of unlocking.
  std::filesystem::remove(credential_file);
  reopen();

  EXPECT_THAT(error_of(read_key()), HasSubstr("Enter it again"));
  // The failed read did not create a new key; a read has nothing to encrypt.
  EXPECT_FALSE(std::filesystem::exists(credential_file));
  const McpServerConfig newer{.id = "newer", .url = "https://newer.test"};
  must(store->mcp_servers().upsert_mcp_server(newer));
  const auto servers = must(store->mcp_servers().list_mcp_servers());
  // One unreadable server does not fail the whole list. It keeps the names of its variables with
  // empty values, so the person can see what to enter.
  EXPECT_TRUE(servers.at(0).unreadable);
  EXPECT_THAT(servers.at(0).env, ElementsAre(Pair("TOKEN", "")));
  EXPECT_EQ(servers.at(1), newer);

  // Saving under the same id replaces the unreadable row and clears its mark.
  must(store->mcp_servers().upsert_mcp_server(server));
  EXPECT_THAT(must(store->mcp_servers().list_mcp_servers()), ElementsAre(server, newer));
}

TEST_F(Secrets, OldClearTextIsReadAndDamagedCipherTextIsNot) {
  must(save_key("first"));
  // Cutting the stored text short leaves it recognisable as encrypted but impossible to decrypt.
  // It must fail, not be handed out as if it were the value.
  execute("UPDATE settings SET value = substr(value, 1, 24)");
  EXPECT_THAT(error_of(read_key()), HasSubstr("Enter it again"));
  // Text without the form of an encrypted value is returned as it stands.
  execute("UPDATE settings SET value = 'clear'");
  EXPECT_EQ(must(read_key()), "clear");
}

}  // namespace
}  // namespace tavix::test
