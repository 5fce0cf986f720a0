#include <tavix/sql/database.h>
#include <tavix/testing/testing.h>

#include "support/driver.h"

namespace tavix::test {
namespace {

using testing::HasSubstr;

TEST(System, OnlyWebAndMailAddressesAreOpened) {
  Driver driver;
  for (const std::string& url :
       {std::string("file:///etc/passwd"), std::string("tvix://open"), std::string("--help"),
        std::string(" https://example.com"), std::string("https://a\0b", 11)}) {
    EXPECT_EQ(error_of(driver.call("open_external", {{"url", url}})),
              "Only http, https and mailto URLs can be opened externally");
  }
  for (const auto* url : {"HTTPS://example.com/a?b", "mailto:ada@example.com"}) {
    driver.ok("open_external", {{"url", url}});
    EXPECT_EQ(driver.next_event("driver://open")["url"], url);
  }
}

TEST(System, StartAtLoginFollowsTheEntryEvenWhenTheDesktopSwitchesItOff) {
  const TempFolder config;
  Driver driver({.environment = {{"XDG_CONFIG_HOME", config.path()}}});
  const auto entry = config / "autostart/com.tavix.desktop.desktop";
  EXPECT_EQ(driver.ok("autostart_get"), false);
  EXPECT_EQ(driver.ok("autostart_set", {{"enabled", true}}), true);
  EXPECT_THAT(read_file(entry),
              HasSubstr(fmt::format("Exec=\"{}\"\n", canonical(program_path("tavix-driver")).string())));

  write_file(entry, read_file(entry) + "Hidden=true\n");
  EXPECT_EQ(driver.ok("autostart_get"), false);
  EXPECT_EQ(driver.ok("autostart_set", {{"enabled", true}}), true);
  EXPECT_EQ(driver.ok("autostart_set", {{"enabled", false}}), false);
  EXPECT_FALSE(exists(entry));
}

TEST(System, TheServerAndAClearedShortcutHoldFromTheNextStart) {
  Driver driver;
  EXPECT_FALSE(driver.call("server_set", {{"origin", "file:///tmp"}}));
  driver.ok("server_set", {{"origin", " https://Example.com:443/path "}});
  EXPECT_EQ(driver.ok("runtime_health")["mode"], "local");
  driver.ok("global_shortcut_set", {{"accelerator", "Alt+K"}});
  EXPECT_EQ(driver.ok("global_shortcut_set", {{"accelerator", "  "}}), nullptr);

  driver.restart();
  EXPECT_EQ(driver.ok("runtime_health")["origin"], "https://example.com");
  EXPECT_EQ(driver.ok("global_shortcut_get"), nullptr);
  driver.ok("server_set", {{"origin", nullptr}});
  EXPECT_FALSE(exists(driver.data_folder() / "server.txt"));
}

TEST(System, OnlyAStoredNoTurnsBackgroundModeOff) {
  Driver driver;
  EXPECT_EQ(driver.ok("background_get"), true);
  const std::pair<std::string_view, bool> stored[] = {
      {"FALSE", false}, {"\u3000 off\t", false}, {"0", false}, {"", true}, {"no", true}, {"1", true}};
  for (const auto& [value, is_on] : stored) {
    driver.quit();
    must(must(sql::Database::open(driver.data_folder() / "chat.db"))
             ->execute("INSERT INTO settings (key, value) VALUES ('keepInBackground', ?) "
                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                       value));
    driver.restart();
    EXPECT_EQ(driver.ok("background_get"), is_on) << value;
  }
}

TEST(System, APermissionIsReadBeforeItIsRefused) {
  Driver driver;
  EXPECT_EQ(driver.ok("system_permissions_state")["supported"], false);
  EXPECT_EQ(error_of(driver.call("system_permission_request", {{"permission", "microphone"}})),
            "System permission requests are unavailable on this platform");
  EXPECT_THAT(error_of(driver.call("system_permission_settings", {{"permission", "Microphone"}})),
              HasSubstr("invalid args `permission`"));
}

}  // namespace
}  // namespace tavix::test
