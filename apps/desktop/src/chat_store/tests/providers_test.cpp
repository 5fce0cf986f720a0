/*
 * Checks how the store saves model providers and which connection it then picks for a model name.
 * The tests save drafts or insert a row, and route() turns the resolved connection into one
 * string, so a single comparison covers both kinds of connection as well as refusals. An API key
 * provider is found through its model list, the default or the older settings, while a "chatgpt:"
 * name has to match its own connection. Text typed by the person is trimmed before it is stored.
 */
#include "chat_store/providers.h"

#include "chat_store/settings.h"
#include "chat_store/testing/store_fixture.h"

namespace tavix::test {
namespace {

class Providers : public StoreFixture {
 protected:
  // Every provider added here asks to fill the default model, but only while there is none: after
  // "first" and then "second", the default stays "a".
  ProviderView add(const std::string& name, std::vector<std::string> models) {
    return must(store->providers().save_provider({.name = name,
                                                  .base_url = "https://" + name,
                                                  .api_key = name + "-key",
                                                  .models = std::move(models),
                                                  .fill_default_model = true}));
  }

  // Written straight into the table because save_provider refuses to manage ChatGPT connections.
  // The model name "big:1" holds a colon on purpose.
  void add_chatgpt() {
    execute(R"(INSERT INTO model_providers (id, name, base_url, created_at, auth_kind, models)
               VALUES ('c', 'ChatGPT', '', '2000', 'chatgpt', '["chatgpt:c:big:1"]'))");
  }

  // Gives "base_url api_key" or "connection_id model", or the error text when nothing could be
  // resolved.
  std::string route(std::string_view model, bool scheduled = false) {
    const auto connection = store->providers().resolve_model_connection(model, scheduled);
    if (!connection) return error_of(connection);
    if (const auto* api = std::get_if<ApiKeyConnection>(&*connection))
      return api->base_url + " " + api->api_key;
    const auto& chatgpt = std::get<ChatGptConnection>(*connection);
    return chatgpt.connection_id + " " + chatgpt.model;
  }
};

TEST_F(Providers, SavingChecksAndCleansWhatWasTyped) {
  auto providers = store->providers();
  add_chatgpt();
  const std::pair<ProviderDraft, std::string> refusals[] = {
      {{.name = " ", .base_url = "x"}, "provider name is required"},
      {{.name = "A", .base_url = "https://"}, "base URL must start with http:// or https://"},
      {{.id = "x", .name = "A", .base_url = "http://a"}, "provider not found"},
      {{.id = "c", .name = "A", .base_url = "http://a"}, "ChatGPT connections are managed through sign-in"},
  };
  for (const auto& [draft, error] : refusals) EXPECT_EQ(error_of(providers.save_provider(draft)), error);

  // A blank id means a new provider. Name, URL and key are trimmed, both trailing slashes go, and
  // the blank model is dropped, but the repeated "m" stays twice.
  const auto saved =
      must(providers.save_provider({" ", " A ", " http://a/v1// ", " key ", {" m ", " ", "m"}}));
  EXPECT_EQ(json::write(saved),
            R"({"id":")" + saved.id +
                R"(","name":"A","baseUrl":"http://a/v1","hasApiKey":true,"models":["m","m"],)"
                R"("isDefault":true,"authKind":"api_key","modelNames":{},"chatgpt":null})");
  // This draft did not ask to fill the default model, so none was set.
  EXPECT_FALSE(must(store->settings().get_setting(setting::model_default)));

  // A draft without a key keeps the stored one, whereas the blank key two steps below removes it.
  must(providers.save_provider({.id = saved.id, .name = "B", .base_url = "http://b"}));
  EXPECT_EQ(route("m"), "http://b key");
  EXPECT_FALSE(must(providers.save_provider({saved.id, "B", "http://b", " "})).has_api_key);
}

TEST_F(Providers, AModelGoesToWhoListsItThenToTheDefaultThenToTheLegacySettings) {
  EXPECT_EQ(route("m"), "no model connection configured; add a provider in Settings");
  must(store->settings().set_setting(setting::legacy_model_base_url, "http://old"));
  must(store->settings().set_setting(setting::legacy_model_api_key, "old-key"));
  EXPECT_EQ(route("m"), "http://old old-key");

  add("first", {"a", "shared"});
  add("second", {"b", "shared"});
  EXPECT_EQ(must(store->settings().get_setting(setting::model_default)), "a");
  EXPECT_EQ(route(" b "), "https://second second-key");
  EXPECT_EQ(route("shared"), "https://first first-key");
  EXPECT_EQ(route("unlisted"), "https://first first-key");
}

TEST_F(Providers, AChatGptModelNeedsItsOwnConnection) {
  const auto other = add("api", {});
  add_chatgpt();
  const std::string no_connection =
      "the selected ChatGPT connection is unavailable; select a connection in Settings";
  // Only the first two colons separate: "chatgpt:c:big:1" is connection "c" with model "big:1".
  EXPECT_EQ(route("chatgpt:c:big:1"), "c big:1");
  EXPECT_EQ(route("chatgpt:c"), "select a saved ChatGPT model in Settings");
  EXPECT_EQ(route("chatgpt:gone:big"), no_connection);
  // The id exists but belongs to an API key provider, which counts the same as an unknown
  // connection.
  EXPECT_EQ(route("chatgpt:" + other.id + ":big"), no_connection);
  EXPECT_EQ(route("chatgpt:c:tiny"), "the selected ChatGPT model is unavailable; refresh models in Settings");

  // The same model resolved above for a turn of the person; only the scheduled flag makes the
  // permission necessary.
  EXPECT_EQ(route("chatgpt:c:big:1", true),
            "allow scheduled ChatGPT plan use for this connection in Settings before running routines");
  must(store->providers().set_background_allowed("c", true));
  EXPECT_EQ(route("chatgpt:c:big:1", true), "c big:1");
  EXPECT_EQ(error_of(store->providers().set_background_allowed(other.id, true)),
            "this connection does not use ChatGPT sign-in");
}

}  // namespace
}  // namespace tavix::test
