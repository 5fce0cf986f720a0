/*
 * Starts a private session bus with a keyring daemon on it and takes one keyring object through
 * three states: unlocked, locked, and left without its bus. A missing entry has to come back as a
 * success that holds nullopt, while a locked or vanished keyring has to give an error. The order
 * is fixed: the bus address must be in this process's environment before open_keyring, and each
 * later step relies on the entries left by earlier ones.
 */
#include <cstdlib>

#include <tavix/os/credential_store.h>
#include <tavix/os/process.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::os {
namespace {

using test::must;

void set_variable(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): before the bus threads start
}

// One test, because a process connects to the session bus once.
TEST(Keyring, TellsAMissingEntryFromALockedOrAbsentKeyring) {
  const test::TempFolder home;
  auto session =
      must(Child::start({.program = "dbus-run-session",
                         .arguments = {"--", "sh", "-c",
                                       "echo $DBUS_SESSION_BUS_ADDRESS; printf password | "
                                       "gnome-keyring-daemon --foreground --unlock --components=secrets"},
                         .environment = Environment{{"HOME", home.path()}, {"XDG_RUNTIME_DIR", home.path()}},
                         .errors = Stream::Null}));
  // The shell prints the address as its first line, before the daemon starts, so one line is
  // enough here.
  set_variable("DBUS_SESSION_BUS_ADDRESS", must(LineReader(session.output(), 4096).next()).value());
  const auto call = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--session", "--print-reply"});
    return must(run({.program = "dbus-send", .arguments = arguments}));
  };
  // The printed address does not mean that the daemon is ready. GetNameOwner answers with an error
  // until the secrets name has an owner, so this polls.
  ASSERT_TRUE(test::eventually([&] {
    return call({"--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus.GetNameOwner",
                 "string:org.freedesktop.secrets"})
        .succeeded();
  }));

  const auto keyring = open_keyring({});
  EXPECT_EQ(must(keyring->read("tavix test", "key")), std::nullopt);
  must(keyring->write("tavix test", "key", "first"));
  must(keyring->write("tavix test", "key", "sécret"));
  must(keyring->write("tavix test", "other", "gone"));
  must(keyring->remove("tavix test", "other"));
  // Removing an entry that is already gone still counts as a success.
  must(keyring->remove("tavix test", "other"));
  EXPECT_EQ(must(keyring->read("tavix test", "key")), "sécret");
  EXPECT_EQ(must(keyring->read("tavix test", "other")), std::nullopt);
  EXPECT_EQ(must(keyring->read_without_prompt("tavix test", "key")), "sécret");
  EXPECT_EQ(must(keyring->read_without_prompt("tavix test", "other")), std::nullopt);

  ASSERT_TRUE(
      call({"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.freedesktop.Secret.Service.Lock", "array:objpath:/org/freedesktop/secrets/collection/login"})
          .succeeded());
  EXPECT_FALSE(keyring->read_without_prompt("tavix test", "key"));
  EXPECT_FALSE(keyring->read("tavix test", "key"));
  // This entry was removed above, yet a locked keyring must report an error here and not nullopt.
  EXPECT_FALSE(keyring->read("tavix test", "other"));
  EXPECT_FALSE(keyring->write("tavix test", "key", "new"));
  EXPECT_FALSE(keyring->remove("tavix test", "key"));

  session.kill();
  must(session.wait());
  EXPECT_FALSE(keyring->read("tavix test", "key"));
}

}  // namespace
}  // namespace tavix::os
