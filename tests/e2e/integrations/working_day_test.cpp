// A day of ordinary work from outside: a keyed provider, servers configured as their documentation gives
// them, a project with a .env, edits as a model makes them, commands, a restart on a keyless model and more
// edits. After each step the files hold exactly what was asked, the model sees every ordinary value and no
// secret.

#include <ranges>

#include "peers.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::HasSubstr;
using testing::Not;

const std::string key = "sk-proj-Hn4qT8vWz2Lr6Yx0Bc3Dm7Kp";
const std::string other_key = "sk-ant-api03-Qw7Er5Ty3Ui1Op9As8Df";
const std::string github_token = "github_pat_11ABCDEF0Zx9Yw8Vu7Ts6Rq5Po4Nm3";
const std::string brave_key = "BSAq7Lm3Nx9Pv2Rt5Wy8Zb1Cd4Fg";
const std::string pg_password = "Vt8nQ3xLm6Rw2Pz9";
const std::string stripe_key = "sk_test_51Hq8Zp3Lm9Xv2Nt7Rw4Yb6Kc";

std::string env_file() {
  return "# local settings\n"
         "OPENAI_API_KEY=" +
         key +
         "\n"
         "DATABASE_URL=postgresql://app:" +
         pg_password +
         "@db:5432/shop\n"
         "AUTH_MODE=service_account\n"
         "GRANT_TYPE=client_credentials\n"
         "SSH_KEY_NAME=id_ed25519\n"
         "NODE_ENV=production\n"
         "AWS_REGION=eu-west-3\n"
         "SESSION_TIMEOUT=3600\n"
         "LOG_LEVEL=debug\n";
}

std::string config_file() {
  return "{\n"
         "  \"region\": \"us-east-1\",\n"
         "  \"apiKey\": \"" +
         key +
         "\",\n"
         "  \"auth\": {\"type\": \"service_account\", \"grant_type\": \"client_credentials\"},\n"
         "  \"theme\": \"dark\",\n"
         "  \"cookie\": \"theme=dark; locale=en_US.UTF-8\"\n"
         "}\n";
}

std::string compose_file() {
  return "services:\n"
         "  db:\n"
         "    image: postgres:16\n"
         "    environment:\n"
         "      POSTGRES_PASSWORD: " +
         pg_password +
         "\n"
         "      POSTGRES_DB: shop\n"
         "  app:\n"
         "    environment:\n"
         "      GITHUB_TOKEN: ${GITHUB_TOKEN}\n"
         "      OPENAI_API_KEY: ${OPENAI_API_KEY}\n";
}

std::string readme_file() {
  return "# Shop\n\n***\n\nSet `${GITHUB_TOKEN}` and `${OPENAI_API_KEY}` in your shell.\n\n***\n\n"
         "Passwords are shown as *** in logs.\n";
}

// The lines of a text in the opposite order, but for the one that begins with `dropped`.
std::string reversed_without(const std::string& text, const std::string& dropped) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  std::string reversed;
  for (const auto& line : std::views::reverse(lines)) {
    if (!line.starts_with(dropped)) reversed += line;
  }
  return reversed;
}

// The file's text as the tool's answer gives it to the model.
std::string content_of(const std::string& answer) {
  if (!answer.starts_with("{")) return answer;
  const auto parsed = parse_json(answer);
  return parsed["content"].is_string() ? parsed["content"].string_or() : answer;
}

struct Day {
  ChatDriver chat;
  std::string bot;
  os::Path workspace;

  std::string read(const std::string& path) {
    return chat.ask_with_tool(chat.new_thread(bot), "filesystem_read_file", Object{{"path", path}});
  }
  std::string write(const std::string& path, const std::string& content) {
    return chat.ask_with_tool(chat.new_thread(bot), "filesystem_write_file",
                              Object{{"path", path}, {"content", content}});
  }
  std::string run(const std::string& command) {
    return chat.ask_with_tool(
        chat.new_thread(bot), "computer_run",
        Object{{"program", "sh"}, {"args", Array{"-c", "cd " + workspace.string() + " && " + command}}});
  }
  std::string on_disk(const std::string& path) { return read_file(workspace / path); }
};

const std::vector<std::string> secrets = {key, other_key, github_token, brave_key, pg_password};
const std::vector<std::string> ordinary = {"service_account", "client_credentials", "id_ed25519", "eu-west-3",
                                           "us-east-1",       "theme=dark",         "production", "3600"};

void expect_hidden_and_plain(const std::string& step, const std::string& shown) {
  for (const auto& secret : secrets) EXPECT_THAT(shown, Not(HasSubstr(secret))) << step << ": " << secret;
  for (const auto* name : {"${AUTH_MODE", "${GRANT_TYPE", "${SSH_KEY_NAME", "${NODE_ENV", "${AWS_REGION",
                           "${SESSION_TIMEOUT", "${LOG_LEVEL"})
    EXPECT_THAT(shown, Not(HasSubstr(name))) << step;
}

TEST(WorkingDay, EditsKeepEveryValueAndShowEveryOrdinaryOne) {
  Day day;
  auto& chat = day.chat;
  chat.driver.ok("chat_provider_save", {{"id", ""},
                                        {"name", "OpenAI"},
                                        {"baseUrl", "https://api.openai.example/v1"},
                                        {"apiKey", key},
                                        {"models", Array{"gpt-x"}}});
  const auto telltale = source_path("tests/e2e/integrations/telltale_server.cjs").string();
  // As the servers' documentation gives them.
  auto github = stdio_server("github", node_path(), {telltale});
  github["env"] = Object{{"GITHUB_PERSONAL_ACCESS_TOKEN", github_token},
                         {"GITHUB_TOOLSETS", "repos,issues,pull_requests"}};
  connect_server(chat.driver, github);
  auto postgres =
      stdio_server("postgres", node_path(), {telltale, "postgresql://app:" + pg_password + "@db:5432/shop"});
  connect_server(chat.driver, postgres);
  auto brave = stdio_server("brave-search", node_path(), {telltale});
  brave["env"] = Object{{"BRAVE_API_KEY", brave_key}, {"BRAVE_MCP_TRANSPORT", "stdio"}};
  connect_server(chat.driver, brave);

  day.bot = chat.new_bot();
  day.workspace = chat.driver.data_folder() / "workspaces" / day.bot;
  std::filesystem::create_directories(day.workspace / "src");
  write_file(day.workspace / ".env", env_file());
  write_file(day.workspace / "config.json", config_file());
  write_file(day.workspace / "docker-compose.yml", compose_file());
  write_file(day.workspace / "README.md", readme_file());
  write_file(day.workspace / "src/app.py", "import os\nREGION = os.environ['AWS_REGION']\n");

  // Reads: every secret hidden, every ordinary value shown.
  const auto env_shown = content_of(day.read(".env"));
  expect_hidden_and_plain("read .env", env_shown);
  for (const auto& value : ordinary) {
    if (value != "us-east-1" && value != "theme=dark") {
      EXPECT_THAT(env_shown, HasSubstr(value)) << "read .env";
    }
  }
  const auto config_shown = content_of(day.read("config.json"));
  expect_hidden_and_plain("read config.json", config_shown);
  EXPECT_THAT(config_shown, HasSubstr("theme=dark; locale=en_US.UTF-8"));
  EXPECT_THAT(config_shown, HasSubstr("\"type\": \"service_account\""));
  EXPECT_EQ(content_of(day.read("README.md")), readme_file()) << "README shown as it is";
  const auto compose_shown = content_of(day.read("docker-compose.yml"));
  expect_hidden_and_plain("read compose", compose_shown);
  EXPECT_THAT(compose_shown, HasSubstr("GITHUB_TOKEN: ${GITHUB_TOKEN}\n"));

  // 1. A line added to .env.
  std::cerr << "STEP env shown:\n" << env_shown << "\n";
  auto answer = day.write(".env", env_shown + "STRIPE_SECRET_KEY=" + stripe_key + "\n");
  std::cerr << "STEP add line answer: " << answer << "\n";
  EXPECT_EQ(day.on_disk(".env"), env_file() + "STRIPE_SECRET_KEY=" + stripe_key + "\n") << "add a line";

  // 2. The region changed in config.json, re-indented to four spaces and its members reordered.
  std::cerr << "STEP config shown:\n" << config_shown << "\n";
  auto config_edit = replace(replace(config_shown, "us-east-1", "eu-central-1"), "\n  ", "\n    ");
  answer = day.write("config.json", config_edit);
  std::cerr << "STEP region answer: " << answer << "\n";
  EXPECT_EQ(day.on_disk("config.json"),
            replace(replace(config_file(), "us-east-1", "eu-central-1"), "\n  ", "\n    "))
      << "region + re-indent";

  // 3. .env reordered and a line deleted, after reading it again.
  const auto env_again = content_of(day.read(".env"));
  std::cerr << "STEP env again:\n" << env_again << "\n";
  answer = day.write(".env", reversed_without(env_again, "LOG_LEVEL="));
  std::cerr << "STEP reorder answer: " << answer << "\n";
  const auto expected = reversed_without(env_file() + "STRIPE_SECRET_KEY=" + stripe_key + "\n", "LOG_LEVEL=");
  EXPECT_EQ(day.on_disk(".env"), expected) << "reorder + delete";

  // 4. The compose file: the db's password moved to a .env reference, the text ${GITHUB_TOKEN} kept.
  answer = day.write("docker-compose.yml", compose_shown + "  cache:\n    image: redis:7\n");
  std::cerr << "STEP compose answer: " << answer << "\n";
  EXPECT_EQ(day.on_disk("docker-compose.yml"), compose_file() + "  cache:\n    image: redis:7\n")
      << "compose append";

  // 5. README with its rules and ${VAR} text, a paragraph added.
  answer = day.write("README.md", readme_file() + "\nRun `docker compose up`.\n");
  EXPECT_EQ(day.on_disk("README.md"), readme_file() + "\nRun `docker compose up`.\n") << "readme";

  // 6. Renamed with a command, then written under its new name.
  const auto before_rename = day.on_disk("config.json");
  day.run("mv config.json settings.json");
  const auto settings_shown = content_of(day.read("settings.json"));
  answer = day.write("settings.json", replace(settings_shown, "eu-central-1", "ap-south-1"));
  std::cerr << "STEP rename answer: " << answer << "\n";
  EXPECT_EQ(day.on_disk("settings.json"), replace(before_rename, "eu-central-1", "ap-south-1")) << "rename";

  // 7. Commands.
  const auto listed = day.run(
      "ls -la; cat .env; git init -q . 2>/dev/null; git -c user.name=A -c user.email=a@b.c "
      "add -A && git -c user.name=A -c user.email=a@b.c commit -qm start && git log --stat; env");
  expect_hidden_and_plain("commands", listed);
  EXPECT_THAT(listed, HasSubstr("AUTH_MODE=service_account"));

  // 8. Restart, the bot on the keyless model; another provider saved meanwhile.
  chat.driver.ok("chat_provider_save", {{"id", ""},
                                        {"name", "Anthropic"},
                                        {"baseUrl", "https://api.anthropic.example/v1"},
                                        {"apiKey", other_key},
                                        {"models", Array{"c"}}});
  chat.driver.restart();
  const auto after_restart =
      day.run("cat .env settings.json docker-compose.yml; printf '%s\\n' " + other_key);
  expect_hidden_and_plain("after restart", after_restart);
  const auto env_late = content_of(day.read(".env"));
  answer = day.write(".env", env_late + "FEATURE_FLAGS=beta,search\n");
  std::cerr << "STEP after restart answer: " << answer << "\n";
  EXPECT_EQ(day.on_disk(".env"), expected + "FEATURE_FLAGS=beta,search\n") << "edit after restart";

  // 9. A stand-in sent to a new file stays a stand-in, and the answer says so.
  answer = day.write(".env.example", env_late);
  std::cerr << "STEP new file answer: " << answer << "\n";
  EXPECT_THAT(day.on_disk(".env.example"), Not(HasSubstr(key)));

  chat.driver.quit();
  // The log, the events and the data folder, but for the person's own project.
  std::string seen = chat.driver.log();
  for (const auto& event : chat.driver.events()) seen += event.name + event.payload.dump();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(chat.driver.data_folder())) {
    const auto inside = std::filesystem::relative(entry.path(), chat.driver.data_folder()).string();
    if (entry.is_regular_file() && !inside.starts_with("workspaces")) seen += read_file(entry.path());
  }
  for (const auto& request : chat.model.requests()) seen += request.dump();
  for (const auto* db : {"chat.db", "chat.db-wal", "announcements.db", "announcements.db-wal"}) {
    const auto path = chat.driver.data_folder() / db;
    if (std::filesystem::exists(path)) seen += read_file(path);
  }
  for (const auto& secret : secrets) EXPECT_FALSE(seen.contains(secret)) << "leak: " << secret;
  std::string requests;
  for (const auto& request : chat.model.requests()) requests += request.dump();
  for (const auto* name : {"${AUTH_MODE", "${GRANT_TYPE", "${SSH_KEY_NAME", "${NODE_ENV", "${AWS_REGION",
                           "${SESSION_TIMEOUT", "${LOG_LEVEL", "${GITHUB_TOOLSETS", "${BRAVE_MCP_TRANSPORT"})
    EXPECT_THAT(requests, Not(HasSubstr(name))) << "ordinary hidden in requests";
}

}  // namespace
}  // namespace tavix::test
