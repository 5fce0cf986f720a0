/*
 * Tests the credential vault against an in-memory keyring that can be locked or made to fail at a
 * chosen call. The tests count entries to find pieces left behind, break a save at each of its
 * calls, and damage stored entries one by one. The last two use `KnownSecrets` to see which tokens
 * a load has made known, and when.
 */
#include "chatgpt/credential_vault.h"

#include <map>

#include <tavix/base/encoding.h>
#include <tavix/base/known_secrets.h>
#include <tavix/os/credential_store.h>
#include <tavix/testing/testing.h>

namespace tavix::chatgpt {
namespace {

using auth_chatgpt::VaultFailure;
using test::must;

// Fails at one call, or from that call on. While locked, a read asks to unlock it, which the person grants.
struct Keyring final : os::CredentialStore {
  // `Once` fails one call and leaves the entries alone. `AfterTakingEffect` changes them and still
  // reports a failure. `ForGood` fails the chosen call and all after it.
  enum class Fault { Once, AfterTakingEffect, ForGood };

  Result<std::optional<std::string>> read(const std::string& service, const std::string& entry) override {
    prompts += locked;
    locked = false;
    return read_without_prompt(service, entry);
  }
  Result<std::optional<std::string>> read_without_prompt(const std::string&,
                                                         const std::string& entry) override {
    // Returns before `call`, so a read refused by the lock does not add to `calls`.
    if (locked) return fail("locked");
    TRY(call([] {}));
    return entries.contains(entry) ? std::optional(entries[entry]) : std::nullopt;
  }
  Result<> write(const std::string&, const std::string& entry, const std::string& secret) override {
    return call([&] { entries[entry] = secret; });
  }
  Result<> remove(const std::string&, const std::string& entry) override {
    return call([&] { entries.erase(entry); });
  }

  Result<> call(FunctionRef<void()> effect) {
    // Numbers start at zero and failed calls count too. Setting `failing_call` to `calls + 1`
    // therefore fails the second call from now.
    const int number = calls++;
    const bool fails =
        failing_call && (fault == Fault::ForGood ? number >= *failing_call : number == *failing_call);
    if (!fails || fault == Fault::AfterTakingEffect) effect();
    return fails ? Result<>(fail("locked")) : Result<>();
  }

  std::map<std::string, std::string> entries;
  int calls = 0;
  std::optional<int> failing_call;
  Fault fault = Fault::Once;
  bool locked = false;
  int prompts = 0;
};

class Vault : public testing::Test {
 protected:
  static constexpr const char* manifest = "connection-c-manifest";

  // Declared before `vault`, which keeps a reference to it.
  Keyring keyring;
  CredentialVault vault{keyring};
};

TEST_F(Vault, KeepsOnlyThePiecesOfTheLatestSecret) {
  EXPECT_EQ(must(vault.load("c")), std::nullopt);
  // A piece holds 720 bytes: 131072 bytes fill 182 pieces and leave 32 bytes for one more, and 721
  // bytes need two. The sizes shrink, so pieces left from the former secret would show in the
  // count, which has one more entry for the manifest.
  for (const auto& [size, pieces] : {std::pair(131072, 183), {721, 2}, {720, 1}}) {
    const std::string secret(size, 's');
    must(vault.save("c", secret));
    EXPECT_EQ(must(vault.load("c")), secret);
    EXPECT_EQ(keyring.entries.size(), pieces + 1);
  }
  const auto generation = test::parse_json(keyring.entries[manifest])["generation"].string_or();
  // The last secret saved was 720 bytes, which base64 turns into 960 characters.
  EXPECT_EQ(keyring.entries["connection-c-generation-" + generation + "-part-0"].size(), 960);

  // Refused are an empty secret, one that is a byte over the largest size, and a connection id
  // with a dot.
  EXPECT_FALSE(vault.save("c", ""));
  EXPECT_FALSE(vault.save("c", std::string(131073, 's')));
  EXPECT_FALSE(vault.save("a.b", "secret"));
  must(vault.remove("c"));
  // Removing what is already gone succeeds.
  must(vault.remove("c"));
  EXPECT_THAT(keyring.entries, testing::IsEmpty());
}

TEST_F(Vault, ASaveThatFailsAtAnyCallLeavesOneWholeSecret) {
  using enum Keyring::Fault;
  // 1000 bytes make two pieces and 2000 make three, which gives the counts below: the two
  // deletions are the former secret's pieces.
  const std::string former(1000, 'a');
  const std::string latest(2000, 'b');
  // A read, three pieces, the manifest and two deletions.
  constexpr int calls_of_a_save = 7;
  constexpr int calls_that_must_succeed = 5;

  for (const auto fault : {Once, AfterTakingEffect, ForGood}) {
    for (int call = 0; call < calls_of_a_save; ++call) {
      SCOPED_TRACE(fmt::format("fault {} at call {}", static_cast<int>(fault), call));
      keyring.entries.clear();
      must(vault.save("c", former));
      keyring.fault = fault;
      keyring.failing_call = keyring.calls + call;
      const bool saved = vault.save("c", latest).has_value();
      // The load below has to read through a working keyring.
      keyring.failing_call.reset();

      // Once the manifest is switched, failed deletions no longer matter, so calls 5 and 6 may
      // fail. With `AfterTakingEffect`, call 4 has already switched the manifest, so the save must
      // count as done from there.
      EXPECT_EQ(saved, call >= calls_that_must_succeed - (fault == AfterTakingEffect));
      EXPECT_EQ(must(vault.load("c")), saved ? latest : former);
      // The former secret's two pieces and its manifest remain, so the new pieces were cleaned up.
      // Under `ForGood` the cleanup fails as well, and leftovers are allowed.
      if (!saved && fault != ForGood) {
        EXPECT_EQ(keyring.entries.size(), 3);
      }
    }
  }
}

TEST_F(Vault, TellsDamageFromAKeyringOutOfReach) {
  must(vault.save("c", std::string(1000, 's')));
  const auto sound = keyring.entries;
  // The map is sorted and "generation" comes before "manifest", so the first entry is a piece,
  // here the full one of 720 bytes.
  const auto piece = sound.begin()->first;
  const auto manifest_with = [&](const char* key, json::Value value) {
    auto changed = test::parse_json(sound.at(manifest));
    changed.set(key, std::move(value));
    return changed.dump();
  };
  // The piece of 720 other bytes has the right length, so only a check of the content can tell it
  // from the real one.
  const std::pair<std::string, std::optional<std::string>> damages[] = {
      {piece, std::nullopt},
      {piece, "not base64"},
      {piece, encode_base64(std::string(719, 's'))},
      {piece, encode_base64(std::string(720, 't'))},
      {manifest, "{"},
      {manifest, manifest_with("version", 2)},
      {manifest, manifest_with("chunks", 1'000'000'000)},
      {manifest, manifest_with("extra", true)},
  };
  for (const auto& [entry, text] : damages) {
    SCOPED_TRACE(text.value_or("missing"));
    keyring.entries = sound;
    keyring.entries.erase(entry);
    if (text) keyring.entries[entry] = *text;
    const auto loaded = vault.load("c");
    EXPECT_TRUE(!loaded && loaded.error().kind() == VaultFailure::Damaged);
    // Damage must not block removal, after which the connection reads as having no secret.
    must(vault.remove("c"));
    EXPECT_EQ(must(vault.load("c")), std::nullopt);
  }

  keyring.entries = sound;
  // The manifest is read and the next call fails. That says nothing about the data, so it must not
  // be reported as damage.
  keyring.failing_call = keyring.calls + 1;
  const auto loaded = vault.load("c");
  EXPECT_TRUE(!loaded && loaded.error().kind() == VaultFailure::Unavailable);
  keyring.failing_call = keyring.calls + 1;
  EXPECT_FALSE(vault.remove("c"));
  EXPECT_EQ(keyring.entries, sound);
}

// The first load makes every connection's tokens known: what it calls may load the others, outside the lock.
TEST_F(Vault, EachLoadLetsEveryStoredSignInBeLearned) {
  KnownSecrets known;
  CredentialVault learning(keyring, &known);
  must(learning.save("a", R"({"access_token":"tok-first-0123456789"})"));
  must(learning.save("b", R"({"access_token":"tok-second-0123456789"})"));
  KnownSecrets after_restart;
  CredentialVault restarted(keyring, &after_restart);
  int calls = 0;
  // The nested load calls this function again, so the counter stops the recursion and ends at 2.
  // With the vault's lock still held, the nested load could not go ahead.
  restarted.learn_stored_with([&] {
    if (calls++ == 0) must(restarted.load("b"));
  });
  must(restarted.load("a"));
  EXPECT_EQ(after_restart.conceal("tok-first-0123456789 tok-second-0123456789"), "*** ***");
  EXPECT_EQ(after_restart.label_of("tok-second-0123456789"), "a ChatGPT sign-in's token");
  EXPECT_EQ(calls, 2);
}

// Loading for the filter alone never asks to unlock the keyring, nor has every other sign-in learned; an
// ordinary load still asks.
TEST_F(Vault, ALoadWithoutAPromptLeavesALockedKeyringLocked) {
  // Saved through `vault`, which has no `KnownSecrets`, so `known` starts without this token.
  must(vault.save("a", R"({"access_token":"tok-first-0123456789"})"));
  keyring.locked = true;
  KnownSecrets known;
  CredentialVault restarted(keyring, &known);
  int learned_all = 0;
  restarted.learn_stored_with([&] { ++learned_all; });

  const auto loaded = restarted.load_without_prompt("a");
  EXPECT_TRUE(!loaded && loaded.error().kind() == VaultFailure::Unavailable);
  EXPECT_EQ(known.conceal("tok-first-0123456789"), "tok-first-0123456789");
  EXPECT_EQ(keyring.prompts, 0);

  must(restarted.load("a"));
  // Succeeds because the load before it had the keyring unlocked. It adds neither a prompt nor a
  // call to `learn_all`.
  must(restarted.load_without_prompt("a"));
  EXPECT_EQ(known.conceal("tok-first-0123456789"), "***");
  EXPECT_EQ(keyring.prompts, 1);
  EXPECT_EQ(learned_all, 1);
}

}  // namespace
}  // namespace tavix::chatgpt
