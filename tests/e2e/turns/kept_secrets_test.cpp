#include <functional>

#include <tavix/testing/testing.h>

#include "chat_store/routines.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::HasSubstr;
using testing::Not;

const std::string provider_key = "sk-other-provider-5d81c3e2", e2b_key = "e2b_4f19a6c07b3e9d21";
const std::string github_token = "ghp_Own7environment0Token", openai_key = "sk-proj-Own7environment1Key";
const std::string aws_secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

// After a restart with the keyless scripted model and no saved server, the first thing done is `road`; what
// it shows, the model's requests, the events, the log and the databases hold none of the kept secrets.
struct Road {
  std::string name;
  std::function<std::string(ChatDriver&, const std::string& bot, const std::string& printing)> first;
};

TEST(KeptSecrets, NoRoadTellsThemBeforeATurnHasRun) {
  const std::vector<Road> roads = {
      {"a turn",
       [](ChatDriver& chat, const std::string& bot, const std::string& printing) {
         return chat.ask_with_tool(chat.new_thread(bot), "computer_run",
                                   Object{{"program", "sh"}, {"args", Array{"-c", printing}}});
       }},
      {"a routine that fires as the program starts",
       [](ChatDriver& chat, const std::string&, const std::string&) {
         const auto fired = chat.driver.next_event("chat://done")["threadId"].string_or();
         EXPECT_THAT(chat.lines(fired), testing::ElementsAre("Look", "Ran computer.run", "Done"));
         return chat.model.requests().back().dump();
       }},
      {"draft suggestions echoing the key",
       [](ChatDriver& chat, const std::string& bot, const std::string&) {
         chat.model.enqueue(ScriptedReply::saying("[\"Use " + provider_key + "\", \"" + e2b_key + "\"]"));
         const Object draft{{"field", "message"},
                            {"draft", ""},
                            {"context", nullptr},
                            {"botId", bot},
                            {"threadId", chat.new_thread(bot)}};
         return chat.driver.ok("draft_suggestions", {{"request", draft}}).dump();
       }},
      {"an agent run echoing the key and running a command",
       [](ChatDriver& chat, const std::string&, const std::string& printing) {
         chat.model.enqueue(ScriptedReply::calling(
             "computer_run", Object{{"program", "sh"}, {"args", Array{"-c", printing}}}));
         chat.model.enqueue(ScriptedReply::saying("The key is " + provider_key + " and " + e2b_key));
         const auto task = chat.driver.ok(
             "agent_start", {{"request", Object{{"model", "scripted"}, {"prompt", "Say"}}}})["taskId"];
         const auto await_event = [&](std::string_view type) {
           chat.driver.next_event("tavix://runtime-event", [&](const json::Value& event) {
             return event["type"] == type && event["data"]["task_id"] == task;
           });
         };
         await_event("ApprovalRequested");
         chat.driver.ok("agent_approve", {{"taskId", task}, {"approved", true}});
         await_event("TaskCompleted");
         return chat.driver.ok("agent_state").dump() + chat.model.requests().back().dump();
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    ChatDriver chat;
    chat.driver.ok("chat_provider_save", {{"id", ""},
                                          {"name", "Other"},
                                          {"baseUrl", "https://other.example/v1"},
                                          {"apiKey", provider_key},
                                          {"models", Array{"other"}}});
    chat.driver.ok("chat_e2b_key_set", {{"apiKey", e2b_key}});
    const auto bot = chat.new_bot();
    const auto file = chat.driver.home() / "kept.txt";
    write_file(file, provider_key + "\n" + e2b_key + "\n");
    chat.driver.options.environment = {{"GITHUB_TOKEN", github_token},
                                       {"OPENAI_API_KEY", openai_key},
                                       {"AWS_SECRET_ACCESS_KEY", aws_secret},
                                       {"AWS_REGION", "eu-west-3"},
                                       {"EDITOR", "vim"},
                                       {"NODE_ENV", "production"},
                                       {"LANG", "en_US.UTF-8"}};
    if (road.name.starts_with("an agent run")) {
      chat.driver.options.environment["TAVIX_MODEL_BASE_URL"] = chat.model.base_url();
      chat.driver.options.environment["TAVIX_MODEL_API_KEY"] = "local-model-key-1234";
    }
    if (road.name.starts_with("a routine")) {
      chat.model.enqueue(ScriptedReply::calling(
          "computer_run",
          Object{{"program", "sh"}, {"args", Array{"-c", "cat " + file.string() + "; env"}}}));
      chat.model.enqueue(ScriptedReply::saying("Done"));
    }
    chat.driver.restart();
    if (road.name.starts_with("a routine")) {
      must(chat.store->routines().create_routine(
          {.bot_id = bot, .name = "Watch", .prompt = "Look", .interval_seconds = 1}));
    }

    const auto shown = road.first(chat, bot, "cat " + file.string() + "; env");
    chat.driver.quit();
    std::string seen = shown + chat.driver.traces();
    for (const auto& request : chat.model.requests()) seen += request.dump();
    for (const auto* db : {"chat.db", "announcements.db"}) {
      for (const auto* suffix : {"", "-wal"}) {
        const auto path = chat.driver.data_folder() / (std::string(db) + suffix);
        if (std::filesystem::exists(path)) seen += read_file(path);
      }
    }
    for (const auto& secret : {provider_key, e2b_key, github_token, openai_key, aws_secret})
      EXPECT_FALSE(seen.contains(secret)) << secret;
    if (!road.name.starts_with("draft")) {
      for (const auto* ordinary : {"AWS_REGION=eu-west-3", "EDITOR=vim", "NODE_ENV=production",
                                   "LANG=en_US.UTF-8", "HOME=/", "PATH=/"})
        EXPECT_THAT(shown, HasSubstr(ordinary));
      EXPECT_THAT(shown, HasSubstr("AWS_SECRET_ACCESS_KEY=${AWS_SECRET_ACCESS_KEY}"));
    }
  }
}

// A server's token saved but not connected, and the Composio key, with the keyless model: the first turn
// after a restart tells neither.
TEST(KeptSecrets, ASavedServersTokenAndTheComposioKeyStayHiddenAfterARestart) {
  const std::string server_token = "ghp_Saved4server9Token2x", composio_key = "ck_Composio7Consumer3Key";
  ChatDriver chat({.settings = {{"composio_endpoint", "http://127.0.0.1:9/mcp"}}});
  chat.driver.ok("chat_mcp_connect", {{"id", "github"},
                                      {"command", "/nowhere"},
                                      {"args", Array{}},
                                      {"env", Object{{"GITHUB_PERSONAL_ACCESS_TOKEN", server_token}}},
                                      {"url", ""},
                                      {"headers", Object()}});
  chat.driver.ok("chat_mcp_disconnect", {{"id", "github"}});
  (void)chat.driver.call("chat_composio_connect", {{"key", composio_key}});
  const auto bot = chat.new_bot();
  const auto file = chat.driver.home() / "kept.txt";
  write_file(file, server_token + "\n" + composio_key + "\n");
  chat.driver.restart();

  const auto shown = chat.ask_with_tool(chat.new_thread(bot), "computer_run",
                                        Object{{"program", "cat"}, {"args", Array{file.string()}}});
  chat.driver.quit();
  std::string seen = shown + chat.driver.traces();
  for (const auto& request : chat.model.requests()) seen += request.dump();
  for (const auto* suffix : {"", "-wal"}) {
    const auto path = chat.driver.data_folder() / (std::string("chat.db") + suffix);
    if (std::filesystem::exists(path)) seen += read_file(path);
  }
  for (const auto& secret : {server_token, composio_key}) EXPECT_FALSE(seen.contains(secret)) << secret;
}

// The program's own environment holds the same secrets as a server's does, and they are known alike: an
// address's password, a passphrase and a password that begins with `/` under a password's name. Each of these
// is hidden when a saved server's environment holds it.
TEST(KeptSecrets, TheProgramsOwnEnvironmentKnowsWhatAServersWould) {
  const std::vector<std::pair<std::string, std::string>> variables = {
      {"DATABASE_URL", "postgres://shop:Hunter2Hunter2@db.internal:5432/shop"},
      {"REDIS_URL", "redis://:s3cr3tRedisPass@cache:6379/0"},
      {"PGPASSWORD", "correct-horse-battery-staple"},
      {"DB_PASSWORD", "/Tr0ub4dor&3x"},
  };
  const std::vector<std::string> secrets = {"Hunter2Hunter2", "s3cr3tRedisPass",
                                            "correct-horse-battery-staple", "/Tr0ub4dor&3x"};
  ChatDriver chat;
  for (const auto& [name, value] : variables) chat.driver.options.environment[name] = value;
  chat.driver.restart();
  const auto shown = chat.ask_with_tool(chat.new_thread(chat.new_bot()), "computer_run",
                                        Object{{"program", "env"}, {"args", Array{}}});
  for (const auto& secret : secrets) EXPECT_THAT(shown, Not(HasSubstr(secret))) << secret;
}

}  // namespace
}  // namespace tavix::test
