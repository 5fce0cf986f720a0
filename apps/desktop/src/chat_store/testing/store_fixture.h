#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/known_secrets.h>
#include <tavix/os/credential_store.h>
#include <tavix/testing/manual_clock.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

#include "chat_store/chat_store.h"

namespace tavix::test {

// A real, freshly seeded chat store in a temporary folder, with a file in place of the keyring.
class StoreFixture : public ::testing::Test {
 protected:
  StoreFixture() { reopen(); }

  // As after a restart.
  void reopen();

  // For arranging and inspecting what the store has no operation for.
  void execute(std::string_view sql);
  std::vector<std::string> column(std::string_view sql);
  // `from` is a table, with a WHERE clause if need be.
  std::int64_t count(std::string_view from);

  TempFolder folder;
  ManualClock clock;
  std::filesystem::path credential_file = folder / "credentials.json";
  std::unique_ptr<os::CredentialStore> credentials = os::open_credential_file(credential_file);
  // What the store learns, as the program's own filter would.
  KnownSecrets known;
  std::unique_ptr<ChatStore> store;
};

}  // namespace tavix::test
