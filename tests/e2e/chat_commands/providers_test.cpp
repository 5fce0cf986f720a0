/*
 * Checks the commands for model providers and settings against a local server that plays a
 * provider's model catalog. The fixture removes all providers and settings first, so each test
 * decides which provider comes first and thus becomes the default. Connecting asks the catalog for
 * its models, while saving keeps the typed ones. Several tests go on to check how the default
 * provider and the default model follow each other.
 */
#include "fixture.h"

namespace tavix::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// An unusual text, so that finding it in a reply or in the log can only mean that the key got
// there.
constexpr auto key = "sk-canary-4217";

class Providers : public ChatCommands {
 protected:
  Providers() {
    run_sql("DELETE FROM model_providers");
    run_sql("DELETE FROM settings");
  }

  // Returns the id of the new provider. Its models are the typed list, on which the test of the
  // default model relies.
  json::Value save(std::string name) {
    return driver.ok("chat_provider_save", with(typed, {{"name", name}}))["id"];
  }

  // One member of each provider in the order of the list, which puts the default first and the
  // others by age.
  json::Array listed(std::string_view member) { return column(driver.ok("chat_providers_list"), member); }

  // It answers with the catalog that the key names.
  const HttpServer catalog{[](const ServedRequest& request, Responder& responder) {
    const auto bearer = request.header("authorization");
    // The only id in this answer is blank, which has to count as no model.
    if (bearer == "Bearer empty") return responder.send(200, R"({"data":[{"id":" "}]})");
    // The refusal repeats the key it was sent, so a program that passed this text on would show
    // the key.
    if (!bearer.ends_with(key)) return responder.send(401, "unknown key: " + bearer);
    responder.send(200, R"({"data":[{"id":"large"},{"id":"small"}]})");
  }};
  // Declared after the catalog because it needs its URL. The blanks, the slash at the end of the
  // URL and the line break after the key are there to be removed.
  const json::Object typed{{"id", ""},
                           {"name", " Local "},
                           {"baseUrl", " " + catalog.url("/v1/ ")},
                           {"apiKey", std::string(key) + "\n"},
                           {"models", json::Array{"typed"}}};
};

TEST_F(Providers, TheFirstConnectionBecomesTheDefaultAndFillsTheDefaultModel) {
  const auto connected = driver.ok("chat_provider_connect", typed);
  // The id is made by the program, so it is taken from the reply itself. The models are those of
  // the catalog and not the typed one.
  EXPECT_EQ(connected, json::Object({{"id", connected["id"]},
                                     {"name", "Local"},
                                     {"baseUrl", catalog.url("/v1")},
                                     {"hasApiKey", true},
                                     {"models", json::Array{"large", "small"}},
                                     {"isDefault", true},
                                     {"authKind", "api_key"},
                                     {"modelNames", json::Object()},
                                     {"chatgpt", nullptr}}));
  // No default model was set, so the first one of the catalog is taken.
  EXPECT_EQ(driver.ok("chat_settings_get")["defaultModel"], "large");
  EXPECT_EQ(driver.ok("chat_provider_connect", typed)["isDefault"], false);
}

TEST_F(Providers, TheKeyIsSentOnlyToAnAddressThatNamesItsScheme) {
  const auto host = "127.0.0.1:" + std::to_string(catalog.port());
  // The last URL has a scheme but no host. The scheme in capitals is refused too.
  for (const auto& url : {host, "HTTP://" + host, "ftp://" + host, std::string("http://")}) {
    EXPECT_EQ(refusal("chat_provider_connect", with(typed, {{"baseUrl", url}})),
              "base URL must start with http:// or https://");
  }
  // No connection at all shows that the address is checked before anything is sent.
  EXPECT_EQ(catalog.connection_count(), 0);
}

TEST_F(Providers, AConnectionThatFailsIsNotSaved) {
  // Each case spoils one member of arguments that would otherwise connect.
  const std::pair<json::Object, const char*> cases[] = {
      {{{"apiKey", " "}}, "Enter an API key."},
      {{{"apiKey", "wrong"}}, "invalid provider response: models request failed: HTTP 401"},
      {{{"apiKey", "empty"}}, "This provider returned no models."},
      {{{"name", " "}}, "provider name is required"},
  };
  for (const auto& [change, error] : cases) {
    EXPECT_EQ(refusal("chat_provider_connect", with(typed, change)), error);
  }
  EXPECT_THAT(listed("id"), IsEmpty());
}

TEST_F(Providers, RefreshingUsesTheKeyThatAnEditKept) {
  const auto id = save("Local");
  // An empty key in an edit keeps the stored one. After the restart the refresh can take the key
  // only from storage.
  driver.ok("chat_provider_save", with(typed, {{"id", id}, {"apiKey", ""}}));
  driver.restart();

  const auto models = driver.ok("chat_provider_models_refresh", {{"id", id}});
  EXPECT_EQ(models, json::Array({"large", "small"}));
  EXPECT_THAT(listed("models"), ElementsAre(models));
  // Refreshing, unlike connecting, leaves an empty default model empty.
  EXPECT_EQ(driver.ok("chat_settings_get")["defaultModel"], "");
}

TEST_F(Providers, TheDefaultMovesByChoiceOrToTheOldestThatRemains) {
  save("first");
  const auto second = save("second");
  const auto third = save("third");

  driver.ok("chat_provider_set_default", {{"id", third}});
  // The third provider moves to the front because it is the default. Once it is removed, the
  // oldest one left takes over.
  EXPECT_THAT(listed("name"), ElementsAre("third", "first", "second"));
  driver.ok("chat_provider_remove", {{"id", third}});
  EXPECT_THAT(listed("name"), ElementsAre("first", "second"));
  EXPECT_THAT(listed("isDefault"), ElementsAre(true, false));

  for (const auto* command :
       {"chat_provider_remove", "chat_provider_set_default", "chat_provider_models_refresh"}) {
    EXPECT_EQ(refusal(command, {{"id", third}}), "provider not found") << command;
  }
  // Removing a provider that is not the default leaves the default where it is.
  driver.ok("chat_provider_remove", {{"id", second}});
  EXPECT_THAT(listed("isDefault"), ElementsAre(true));
}

TEST_F(Providers, TheDefaultIsNotRemovedUnlessAnotherTakesItsPlace) {
  const auto first = save("first");
  save("second");
  // The trigger makes every update of a provider fail but lets a delete pass. So the removal gets
  // as far as naming a new default, and the delete must then be undone.
  run_sql(
      "CREATE TRIGGER no_promotion BEFORE UPDATE ON model_providers BEGIN SELECT raise(ABORT, 'full'); END");

  EXPECT_THAT(refusal("chat_provider_remove", {{"id", first}}), HasSubstr("full"));
  EXPECT_THAT(listed("isDefault"), ElementsAre(true, false));
}

TEST_F(Providers, TheDefaultModelFollowsTheDefaultToAndFromChatGpt) {
  const auto local = save("Local");
  run_sql(
      "INSERT INTO model_providers (id, name, base_url, created_at, auth_kind) "
      "VALUES ('plan', 'ChatGPT', '', '', 'chatgpt')");
  // The ChatGPT row has no models yet, so there is none to use as default model. The list below
  // shows that the default did not move.
  EXPECT_EQ(refusal("chat_provider_set_default", {{"id", "plan"}}),
            "connect ChatGPT and refresh its models first");
  EXPECT_THAT(listed("id"), ElementsAre(local, "plan"));
  run_sql(R"(UPDATE model_providers SET models = '["chatgpt:plan:a","chatgpt:plan:b"]' WHERE id = 'plan')");

  // Moving to ChatGPT replaces "typed" with the first model of the plan but keeps one the plan
  // already lists. Moving back replaces the plan's model with the first local one. A name that
  // neither provider lists is kept.
  const std::tuple<const char*, json::Value, const char*> cases[] = {
      {"typed", "plan", "chatgpt:plan:a"},
      {"chatgpt:plan:b", "plan", "chatgpt:plan:b"},
      {"chatgpt:plan:b", local, "typed"},
      {"unlisted", local, "unlisted"},
  };
  for (const auto& [before, id, after] : cases) {
    driver.ok("chat_settings_set", {{"defaultModel", before}, {"autoMemory", false}});
    driver.ok("chat_provider_set_default", {{"id", id}});
    EXPECT_EQ(driver.ok("chat_settings_get")["defaultModel"], after) << before;
  }
}

TEST_F(Providers, SettingsTellOnlyWhetherAKeyIsSet) {
  EXPECT_EQ(driver.ok("chat_settings_get"),
            parse_json(R"({"defaultModel":"","autoMemory":false,"hasComposioKey":false,"hasE2bKey":false})"));

  driver.ok("chat_settings_set", {{"defaultModel", " large "}, {"autoMemory", true}});
  driver.ok("chat_e2b_key_set", {{"apiKey", key}});
  EXPECT_EQ(
      driver.ok("chat_settings_get"),
      parse_json(R"({"defaultModel":"large","autoMemory":true,"hasComposioKey":false,"hasE2bKey":true})"));

  // A key of nothing but blanks removes the stored one.
  driver.ok("chat_e2b_key_set", {{"apiKey", "  "}});
  EXPECT_EQ(driver.ok("chat_settings_get")["hasE2bKey"], false);
}

TEST_F(Providers, NoReplyAndNoLogLineHoldsAKey) {
  // Gathers the replies and errors that could show the key. The last two calls fail: one key is
  // unknown to the catalog, the other has a line break inside, where trimming does not reach.
  auto seen =
      driver.ok("chat_provider_connect", typed).dump() + driver.ok("chat_provider_save", typed).dump() +
      driver.ok("chat_e2b_key_set", {{"apiKey", key}}).dump() + driver.ok("chat_providers_list").dump() +
      refusal("chat_provider_connect", with(typed, {{"apiKey", std::string(key) + "-revoked"}})) +
      refusal("chat_provider_connect", with(typed, {{"apiKey", std::string(key) + "\nX-Header: 1"}}));
  // The program ends first, so the log also holds what it writes on its way out.
  driver.quit();
  EXPECT_THAT(seen + driver.log(), Not(HasSubstr(key)));
}

}  // namespace
}  // namespace tavix::test
