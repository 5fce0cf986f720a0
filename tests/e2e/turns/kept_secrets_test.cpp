#include <functional>

#include <tavix/os/environment.h>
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
// address's password under any name, a passphrase and a password that begins with `/` under a password's
// name. Each of these is hidden when a saved server's environment holds it. The ordinary variables of a
// desktop session, paths and places without credentials among them, stay as they are.
TEST(KeptSecrets, TheProgramsOwnEnvironmentKnowsWhatAServersWould) {
  struct Variable {
    std::string name, value;
    std::string secret;  // what `env` may not show; none where the variable is shown as it is
  };
  const std::vector<Variable> variables = {
      {"DATABASE_URL", "postgres://shop:Hunter2Hunter2@db.internal:5432/shop", "Hunter2Hunter2"},
      {"REDIS_URL", "redis://:s3cr3tRedisPass@cache:6379/0", "s3cr3tRedisPass"},
      {"MONGODB_URI", "mongodb+srv://app:Mong0Atlas7Pass@cluster0.ab1cd.mongodb.net/shop?retryWrites=true",
       "Mong0Atlas7Pass"},
      {"PGPASSWORD", "correct-horse-battery-staple", "correct-horse-battery-staple"},
      {"DB_PASSWORD", "/Tr0ub4dor&3x", "/Tr0ub4dor&3x"},
      {"LANG", "en_US.UTF-8", ""},
      {"LANGUAGE", "en_US:en", ""},
      {"EDITOR", "/usr/bin/nvim", ""},
      {"DISPLAY", ":0", ""},
      {"XDG_SESSION_ID", "c2", ""},
      {"XDG_SESSION_TYPE", "wayland", ""},
      {"XDG_CURRENT_DESKTOP", "GNOME", ""},
      {"XDG_RUNTIME_DIR", "/run/user/1000", ""},
      {"XDG_CONFIG_DIRS", "/etc/xdg/xdg-gnome:/etc/xdg", ""},
      {"XDG_DATA_DIRS", "/usr/share/gnome:/usr/local/share/:/usr/share/", ""},
      {"DESKTOP_SESSION", "gnome", ""},
      {"SESSION_MANAGER", "local/ada-laptop:@/tmp/.ICE-unix/1734,unix/ada-laptop:/tmp/.ICE-unix/1734", ""},
      {"SHELL", "/bin/bash", ""},
      {"USER", "ada", ""},
      {"LOGNAME", "ada", ""},
      {"OLDPWD", "/home/ada/projects", ""},
      {"TERM", "xterm-256color", ""},
      {"COLORTERM", "truecolor", ""},
      {"NODE_ENV", "production", ""},
      {"AWS_REGION", "eu-west-1", ""},
      {"AWS_PROFILE", "shop-production", ""},
      {"SSH_AUTH_SOCK", "/tmp/ssh-XXXXq8Zk2v/agent.4242", ""},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus", ""},
      {"XAUTHORITY", "/run/user/1000/.mutter-Xwaylandauth.8FQ2Z1", ""},
      {"LS_COLORS",
       "rs=0:di=01;34:ln=01;36:mh=00:pi=40;33:so=01;35:do=01;35:bd=40;33;01:ex=01;32:*.tar=01;31", ""},
  };
  ChatDriver chat;
  for (const auto& [name, value, secret] : variables) chat.driver.options.environment[name] = value;
  chat.driver.restart();
  const auto shown = chat.ask_with_tool(chat.new_thread(chat.new_bot()), "computer_run",
                                        Object{{"program", "env"}, {"args", Array{}}});
  for (const auto& [name, value, secret] : variables) {
    if (secret.empty())
      EXPECT_THAT(shown, HasSubstr(name + "=" + value)) << name;
    else
      EXPECT_THAT(shown, Not(HasSubstr(secret))) << name;
  }
  // Those that the program is started with: the home folder, and the commands' path.
  EXPECT_THAT(shown, HasSubstr("HOME=" + chat.driver.home().string()));
  const auto path = os::environment_variable("PATH");
  ASSERT_TRUE(path);
  EXPECT_THAT(shown, HasSubstr("PATH=" + *path));
}

}  // namespace
}  // namespace tavix::test
