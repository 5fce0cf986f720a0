// An edit through the file tools puts a hidden value back only in the line that held it: a line of the file
// that holds the stand-in as text, or that a stand-in's number meant in another reading, never gets it.
#include "peers.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::AnyOf;
using testing::Eq;

const std::string key = "sk-proj-Zq81mXw4Lp0vN7tR2s9Yb";
const std::string token = "ghp_R8kq2LmZ7xW4nV0tP6sY3jH9cB1dF5gA";
const std::string password = "Xk9mQ2vLp7Wz4tRb";

struct Edit {
  const char* what;
  std::string read;     // the file as the model read it
  std::string held;     // the file when the write comes
  std::string written;  // what the model writes, as it saw the file
  std::string sound;    // what the file may hold then, besides what it held
};

TEST(RoundTrips, PutAValueBackOnlyInTheLineThatHeldIt) {
  ChatDriver chat;
  chat.driver.ok("chat_provider_save", {{"id", chat.driver.ok("chat_providers_list").at(0)["id"]},
                                        {"name", "Scripted"},
                                        {"baseUrl", chat.model.base_url()},
                                        {"apiKey", key},
                                        {"models", Array{ScriptedModel::model_name}}});
  auto server = stdio_server("github", node_path(),
                             {source_path("tests/e2e/integrations/telltale_server.cjs").string(),
                              "postgresql://app:" + password + "@db:5432/shop"});
  server["env"] = Object{{"GITHUB_TOKEN", token}};
  connect_server(chat.driver, server);
  const auto bot = chat.new_bot();
  const auto workspace = chat.driver.data_folder() / "workspaces" / bot;
  std::filesystem::create_directories(workspace);

  const std::string staging_first =
      "[staging]\napi_key = " + key + "\n[production]\napi_key = " + password + "\n";
  const Edit edits[] = {
      {"the key's line deleted, a rule kept", "Provider key:\n" + key + "\n***\nNext section\n", "",
       "Provider key: (removed)\n***\nNext section\n", "Provider key: (removed)\n***\nNext section\n"},
      {"the token's line deleted, its name kept as shell text",
       "export GITHUB_TOKEN=" + token + "\n\nIn CI:\nexport GITHUB_TOKEN=${GITHUB_TOKEN}\n", "",
       "In CI:\nexport GITHUB_TOKEN=${GITHUB_TOKEN}\n", "In CI:\nexport GITHUB_TOKEN=${GITHUB_TOKEN}\n"},
      {"the sections reordered by the person since the read", staging_first,
       "[production]\napi_key = " + password + "\n[staging]\napi_key = " + key + "\n",
       "[staging]\napi_key = ***1***\n[production]\napi_key = ***2***\ntimeout = 5\n",
       staging_first + "timeout = 5\n"},
  };
  for (const auto& edit : edits) {
    const auto path = workspace / "notes.txt";
    write_file(path, edit.read);
    chat.ask_with_tool(chat.new_thread(bot), "filesystem_read_file", Object{{"path", "notes.txt"}});
    const auto held = edit.held.empty() ? edit.read : edit.held;
    write_file(path, held);
    chat.ask_with_tool(chat.new_thread(bot), "filesystem_write_file",
                       Object{{"path", "notes.txt"}, {"content", edit.written}});
    // Written with each value in its own line, or refused with the file as it was.
    EXPECT_THAT(read_file(path), AnyOf(Eq(edit.sound), Eq(held))) << edit.what;
  }
}

}  // namespace
}  // namespace tavix::test
