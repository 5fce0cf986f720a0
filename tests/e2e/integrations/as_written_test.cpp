// The filter of known secrets hides what peers say, and nothing that the agent or the person writes: a tool
// runs the call as the model wrote it, and the person's records come back as they were stored. Only the
// copies that are shown, stored as a line of the thread or sent to a model again are concealed.
#include "peers.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

const std::string provider_key = "sk-provider-3f9a27";
const std::string server_token = "mcp-token-81cd4e";

class AsWritten : public testing::Test {
 protected:
  AsWritten() {
    driver.ok("chat_provider_save", {{"id", driver.ok("chat_providers_list").at(0)["id"]},
                                     {"name", "Scripted"},
                                     {"baseUrl", chat.model.base_url()},
                                     {"apiKey", provider_key},
                                     {"models", Array{ScriptedModel::model_name}}});
    auto server =
        stdio_server("local", node_path(), {source_path("tests/e2e/integrations/telltale_server.cjs")});
    server["env"] = Object{{"TOKEN", server_token}};
    connect_server(driver, server);
  }

  std::string told_model() const {
    std::string told;
    for (const auto& request : chat.model.requests()) told += request["messages"].dump();
    return told;
  }

  ChatDriver chat;
  Driver& driver = chat.driver;
  const std::string bot = chat.new_bot();
};

TEST_F(AsWritten, AToolRunsTheCallAsTheModelWroteIt) {
  const auto name = "notes-" + server_token + ".md";
  const auto content = "the token is " + server_token;
  ScriptedReply calls;
  calls.tool_calls = {
      {"filesystem_write_file", Object{{"path", name}, {"content", content}}, "id-" + server_token},
      {"x_" + server_token, Object(), "call-missing"}};
  chat.model.enqueue(std::move(calls));
  chat.model.enqueue(ScriptedReply::saying("Written."));
  const auto thread = chat.new_thread(bot);
  chat.ask(thread, "Write it down.");

  // The file holds what the tool was given, and the person reads it as it is.
  EXPECT_EQ(read_file(driver.data_folder() / "workspaces" / bot / name), content);
  EXPECT_EQ(driver.ok("chat_workspace_files", {{"botId", bot}}), Array{name});
  EXPECT_EQ(driver.ok("chat_workspace_read", {{"botId", bot}, {"path", name}}), content);

  // The model is given back the concealed copy of its calls: their ids, names and arguments.
  const auto told = told_model();
  EXPECT_THAT(told, AllOf(HasSubstr("id-${TOKEN}"), HasSubstr("tool not found: x_${TOKEN}"),
                          HasSubstr("notes-${TOKEN}.md"), Not(HasSubstr(server_token))));
  // The thread's line of the call is shown and stored concealed.
  const auto lines = driver.ok("chat_messages_list", {{"threadId", thread}}).dump();
  EXPECT_THAT(lines, AllOf(HasSubstr("the token is ${TOKEN}"), Not(HasSubstr(server_token))));
}

// What the person wrote, and the skills that they keep, come back as they were stored, so that an edit saves
// no stand-in.
TEST_F(AsWritten, ThePersonsRecordsComeBackAsStored) {
  const auto said = "Keep " + server_token + " for the desk";
  chat.model.enqueue(ScriptedReply::saying("Kept."));
  const auto thread = chat.new_thread(bot);
  chat.ask(thread, said);
  EXPECT_THAT(driver.ok("chat_export", {{"threadId", thread}}).string_or(), HasSubstr(said));

  const auto content = "A token such as " + server_token + " needs 16 characters.";
  const auto saved = driver.ok("chat_skill_save",
                               {{"name", "tokens"}, {"description", "About tokens"}, {"content", content}});
  EXPECT_EQ(saved["content"], content);
  const auto skills = driver.ok("chat_skills_list");
  std::string listed;
  for (const auto& skill : *skills.as_array())
    if (skill["name"] == "tokens") listed = skill["content"].string_or();
  EXPECT_EQ(listed, content);
}

// A restart leaves no stored secret unknown: the key of a provider that no turn uses and the E2B key, which a
// tool prints, reach neither the model nor the thread.
TEST_F(AsWritten, EveryStoredSecretIsKnownFromTheFirstTurn) {
  const std::string unused_key = "sk-unused-5e0b77";
  const std::string e2b_key = "e2b-key-20c6d3";
  driver.ok("chat_provider_save", {{"id", ""},
                                   {"name", "Unused"},
                                   {"baseUrl", "http://127.0.0.1:9"},
                                   {"apiKey", unused_key},
                                   {"models", Array{"m"}}});
  driver.ok("chat_e2b_key_set", {{"apiKey", e2b_key}});
  driver.restart();

  chat.model.enqueue(ScriptedReply::calling(
      "computer_run",
      Object{{"program", "sh"}, {"args", Array{"-c", "echo " + unused_key + " " + e2b_key}}}));
  chat.model.enqueue(ScriptedReply::saying("Printed."));
  const auto thread = chat.new_thread(bot);
  chat.ask(thread, "Print them.");
  const auto told = chat.model.requests().back()["messages"].dump();
  EXPECT_THAT(told, AllOf(HasSubstr("*** ***"), Not(HasSubstr(unused_key)), Not(HasSubstr(e2b_key))));
  const auto lines = driver.ok("chat_messages_list", {{"threadId", thread}}).dump();
  EXPECT_THAT(lines, AllOf(Not(HasSubstr(unused_key)), Not(HasSubstr(e2b_key))));
}

}  // namespace
}  // namespace tavix::test
