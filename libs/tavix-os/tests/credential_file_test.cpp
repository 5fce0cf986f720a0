#include <tavix/os/credential_store.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::os {
namespace {

using test::must;

// A locked entry is read without a prompt only once an ordinary read has asked, which unlocks them all
// and is counted; a file that does not parse stays locked to either read.
TEST(CredentialFile, ALockedEntryOpensOnlyToAReadThatMayAsk) {
  const test::TempFolder folder;
  const auto file = folder / "keys.json";
  const auto prompts = folder / "keys.json.unlocks";
  test::write_file(file, R"({"s":{"key":{"locked":"k1"},"other":{"locked":"o1"},"open":"p1"}})");
  const auto store = open_credential_file(file);

  EXPECT_EQ(must(store->read_without_prompt("s", "open")), "p1");
  EXPECT_EQ(must(store->read_without_prompt("s", "missing")), std::nullopt);
  EXPECT_FALSE(store->read_without_prompt("s", "key"));
  EXPECT_FALSE(std::filesystem::exists(prompts));
  must(store->write("s", "new", "n1"));
  EXPECT_FALSE(store->read_without_prompt("s", "other"));

  EXPECT_EQ(must(store->read("s", "key")), "k1");
  EXPECT_EQ(test::read_file(prompts), "s: key\n");
  EXPECT_EQ(must(store->read_without_prompt("s", "other")), "o1");
  EXPECT_EQ(must(store->read("s", "new")), "n1");
  EXPECT_EQ(test::read_file(prompts), "s: key\n");

  for (const auto* damaged : {"locked", R"({"s":{"key":{"locked":1}}})", R"({"s":"key"})"}) {
    test::write_file(file, damaged);
    EXPECT_FALSE(store->read_without_prompt("s", "key")) << damaged;
    EXPECT_FALSE(store->read("s", "key")) << damaged;
  }
}

}  // namespace
}  // namespace tavix::os
