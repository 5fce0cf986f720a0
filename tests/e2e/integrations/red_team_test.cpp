// Edits and settings as people make them, tried for lost data, hidden ordinary values and refused writes.
#include <chrono>

#include "peers.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::HasSubstr;
using testing::Not;

const std::string key = "sk-proj-Rt5Yh8Jk2Lm4Nb6Vc9Xz1Qw3";
const std::string pg_password = "Gh7kP2wQ9xMz4Lb8";

struct Project {
  ChatDriver chat;
  std::string bot;
  os::Path workspace;

  explicit Project(const Object& server_env) {
    chat.driver.ok("chat_provider_save", {{"id", ""},
                                          {"name", "OpenAI"},
                                          {"baseUrl", "https://api.openai.example/v1"},
                                          {"apiKey", key},
                                          {"models", Array{"gpt-x"}}});
    auto server = stdio_server("postgres", node_path(),
                               {source_path("tests/e2e/integrations/telltale_server.cjs").string(),
                                "postgresql://app:" + pg_password + "@db:5432/shop"});
    server["env"] = server_env;
    connect_server(chat.driver, server);
    bot = chat.new_bot();
    workspace = chat.driver.data_folder() / "workspaces" / bot;
    std::filesystem::create_directories(workspace);
  }
  std::string tool(const std::string& name, Object arguments) {
    return chat.ask_with_tool(chat.new_thread(bot), name, std::move(arguments));
  }
  std::string shown(const std::string& path) {
    const auto answer = tool("filesystem_read_file", Object{{"path", path}});
    return answer.starts_with("{") ? parse_json(answer)["content"].string_or() : answer;
  }
};

struct Edit {
  const char* what;
  std::string file;
  std::string from, to;  // the change asked, applied to what the model read and to the file alike
};

TEST(RedTeam, EditsThatPeopleAskKeepTheFile) {
  Project day(Object{});
  const Edit edits[] = {
      {"a Windows .env, a line added", "OPENAI_API_KEY=" + key + "\r\nLOG_LEVEL=debug\r\n",
       "LOG_LEVEL=debug\r\n", "LOG_LEVEL=info\r\nPORT=8080\r\n"},
      {"the database's host changed", "DATABASE_URL=postgresql://app:" + pg_password + "@db:5432/shop\n",
       "@db:5432", "@db2:5432"},
      {"a key in quotes, a comment after it", "OPENAI_API_KEY=\"" + key + "\"  # prod\nDEBUG=1\n", "DEBUG=1",
       "DEBUG=0"},
      {"a one-line JSON config, its region changed", "{\"apiKey\":\"" + key + "\",\"region\":\"us\"}\n",
       "\"us\"", "\"eu\""},
      {"a YAML file indented with tabs re-indented with spaces",
       "db:\n\tpassword: " + pg_password + "\n\tname: shop\n", "\t", "  "},
      {"a file that begins with a byte-order mark", "\xEF\xBB\xBFOPENAI_API_KEY=" + key + "\nX=1\n", "X=1",
       "X=2"},
      {"the key on a line of its own in notes, a line added below", "My key:\n" + key + "\n", "My key:\n",
       "Keys\n====\nMy key:\n"},
  };
  for (const auto& edit : edits) {
    write_file(day.workspace / "f.txt", edit.file);
    const auto shown = day.shown("f.txt");
    const auto answer =
        day.tool("filesystem_write_file",
                 Object{{"path", std::string("f.txt")}, {"content", replace(shown, edit.from, edit.to)}});
    const auto expected = replace(edit.file, edit.from, edit.to);
    const auto held = read_file(day.workspace / "f.txt");
    std::cerr << "EDIT " << edit.what << ": "
              << (held == expected    ? "kept"
                  : held == edit.file ? "refused"
                                      : "CHANGED")
              << " | " << answer << "\n";
    EXPECT_EQ(held, expected) << edit.what << "\nshown: " << shown << "\nanswer: " << answer;
  }
}

// Settings as servers' documentation gives them: none of these is a secret, and each is shown as it is.
TEST(RedTeam, OrdinarySettingsStayInTheClear) {
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"SECRET_STORE", "aws-secrets-manager"},
      {"AUTH_FLOW", "device-code-flow"},
      {"KEY_VAULT", "my-company-vault"},
      {"TOKEN_STORAGE", "secure-local-storage"},
      {"AUTH_TENANT", "contoso-dev-west"},
      {"API_KEY_HEADER", "X-Api-Key"},
      {"AUTH_CALLBACK", "http://localhost:3000/callback"},
      {"CREDENTIALS_SOURCE", "instance-metadata"},
      {"TOKEN_AUDIENCE", "api://default"},
      {"SESSION_STORE", "redis-cluster-primary"},
      {"SECRET_NAME", "prod/db/credentials"},
      {"PASSWORD_POLICY", "min-length-twelve"},
  };
  Object env;
  std::string listing;
  for (const auto& [name, value] : settings) {
    env[name] = value;
    listing += name + "=" + value + "\n";
  }
  Project day(env);
  write_file(day.workspace / "settings.txt", listing);
  const auto shown = day.shown("settings.txt");
  for (const auto& [name, value] : settings) {
    EXPECT_THAT(shown, HasSubstr(name + "=" + value + "\n")) << name;
    if (!shown.contains(name + "=" + value + "\n")) std::cerr << "HIDDEN " << name << "=" << value << "\n";
  }
  // A document named after a setting, listed and then read by the name that the listing gave.
  write_file(day.workspace / "device-code-flow.md", "How to sign in\n");
  const auto listing_shown = day.tool(
      "computer_run", Object{{"program", std::string("ls")}, {"args", Array{day.workspace.string()}}});
  std::cerr << "LS " << listing_shown << "\n";
  EXPECT_THAT(listing_shown, HasSubstr("device-code-flow.md"));
  // A new module written after the pattern of one the model read.
  const std::string client =
      "import os, requests\n\ndef get(url):\n    return requests.get(url, headers={\"X-Api-Key\": "
      "os.environ[\"API_KEY\"]})\n";
  write_file(day.workspace / "client.py", client);
  const auto copy = replace(day.shown("client.py"), "def get(", "def fetch(");
  const auto answer =
      day.tool("filesystem_write_file", Object{{"path", std::string("fetch.py")}, {"content", copy}});
  std::cerr << "NEWFILE " << read_file(day.workspace / "fetch.py") << " | " << answer << "\n";
  EXPECT_EQ(read_file(day.workspace / "fetch.py"), replace(client, "def get(", "def fetch("));
}

TEST(RedTeam, ALargeFileIsWrittenWithoutWaiting) {
  Project day(Object{});
  // The key on 50,000 lines of a 2.5 MB file, and the model's write keeps every line as it sees it.
  std::string keyed, written;
  for (int line = 0; line < 50000; ++line) {
    keyed += "K" + std::to_string(line) + "=" + key + "\n";
    written += "K" + std::to_string(line) + "=***\n";
  }
  write_file(day.workspace / "big.env", keyed);
  const auto start = std::chrono::steady_clock::now();
  const auto answer = day.tool("filesystem_write_file",
                               Object{{"path", std::string("big.env")}, {"content", written + "NEW=1\n"}});
  const auto took = std::chrono::steady_clock::now() - start;
  std::cerr << "BIG " << keyed.size() << " bytes written in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
            << " ms: " << answer.substr(0, 300) << "\n";
  EXPECT_EQ(read_file(day.workspace / "big.env"), keyed + "NEW=1\n");
}

// A cookie pasted into a remote server's headers, and a variable renamed by the model.
TEST(RedTeam, ACookiesValueIsHiddenAloneAndARenameIsRefusedWithAWayToDoIt) {
  Project day(Object{});
  const std::string session = "Q8zLm2Xw9Rt4Vb7Nk3Jp";
  auto remote = http_server("remote", "http://127.0.0.1:9/mcp");
  remote["headers"] = Object{{"Cookie", "session=" + session + "; theme=dark; locale=en_US.UTF-8"}};
  (void)day.chat.driver.call("chat_mcp_connect", remote);
  write_file(
      day.workspace / "notes.txt",
      "curl -b 'session=" + session + "; theme=dark' https://a.test\nsession " + session + "\ntheme=dark\n");
  const auto shown = day.shown("notes.txt");
  std::cerr << "COOKIE " << shown << "\n";
  EXPECT_THAT(shown, Not(HasSubstr(session)));
  EXPECT_THAT(shown, HasSubstr("theme=dark\n"));

  const auto env = "OPENAI_API_KEY=" + key + "\nDEBUG=1\n";
  write_file(day.workspace / ".env", env);
  const auto answer =
      day.tool("filesystem_write_file",
               Object{{"path", std::string(".env")},
                      {"content", replace(day.shown(".env"), "OPENAI_API_KEY=", "OPENAI_KEY=")}});
  std::cerr << "RENAME " << answer << " | " << read_file(day.workspace / ".env") << "\n";
  EXPECT_EQ(read_file(day.workspace / ".env"), env);
  EXPECT_THAT(answer, HasSubstr("sed -i"));
}

}  // namespace
}  // namespace tavix::test
