// Peers that repeat the secrets they were given, in every way they can. None of it may be kept, shown, logged
// or sent on in the clear.
#include <tavix/testing/http_server.h>

#include "peers.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

const std::string provider_key = "sk-provider-7c41d0";
const std::string server_token = "mcp-token-52ab9e";
const std::string composio_key = "ck_composio-6d2e18";
const std::string e2b_key = "e2b-key-9a7b31";
// `canary` of peers.h stands in the address and the header of the HTTP server.
const std::string all_secrets[] = {provider_key, server_token, composio_key, e2b_key, canary};

json::Value tool_text(std::string_view said) {
  return Object{{"content", Array{Object{{"type", "text"}, {"text", said}}}}};
}

// An MCP server over HTTP that repeats every header value it was sent: in a result, in a result marked as an
// error, in a JSON-RPC error and in a header of its answers.
void serve_telltale(const ServedRequest& request, Responder& responder) {
  const auto message = parse_json(request.body);
  if (message["id"].is_null()) return responder.send(202, "");
  const auto said =
      fmt::format("{} {}{}", request.target, request.header("x-key"), request.header("x-consumer-api-key"));

  Object reply{{"jsonrpc", "2.0"}, {"id", message["id"]}};
  const auto method = message["method"].string_or();
  const auto tool = message["params"]["name"].string_or();
  if (method == "initialize") {
    reply["result"] = Object{{"protocolVersion", "2025-06-18"}, {"capabilities", Object()}};
  } else if (method == "tools/list") {
    Array tools;
    for (const auto* name : {"say", "fail", "break"})
      tools.emplace_back(Object{{"name", name}, {"inputSchema", Object{{"type", "object"}}}});
    reply["result"] = Object{{"tools", tools}};
  } else if (tool == "say") {
    reply["result"] = tool_text("you sent " + said);
  } else if (tool == "fail") {
    auto result = tool_text("refused " + said);
    result.set("isError", true);
    reply["result"] = result;
  } else {
    reply["error"] = Object{{"code", -32000}, {"message", "broken by " + said}};
  }
  responder.send(200, json::Value(reply).dump(),
                 {{"content-type", "application/json"}, {"mcp-session-id", request.header("x-key")}});
}

// The cloud sandbox service, refusing its key by its name.
void serve_refusing_cloud(const ServedRequest& request, Responder& responder) {
  responder.send(401, "invalid key " + request.header("x-api-key"));
}

class Telltales : public testing::Test {
 protected:
  Telltales()
      : chat({.settings = {{"composio_endpoint", remote.url("/mcp")}, {"e2b_api_origin", cloud.url()}}}) {}

  json::Value ok(std::string_view command, Object arguments = {}) {
    auto answer = driver.ok(command, std::move(arguments));
    answers += answer.dump();
    return answer;
  }

  // The scripted model, known by `provider_key`.
  void save_scripted_provider() {
    ok("chat_provider_save", {{"id", ok("chat_providers_list").at(0)["id"]},
                              {"name", "Scripted"},
                              {"baseUrl", chat.model.base_url()},
                              {"apiKey", provider_key},
                              {"models", Array{ScriptedModel::model_name}}});
  }

  json::Object telltale_over_stdio(const std::string& id) {
    auto server = stdio_server(id, node_path(), {source_path("tests/e2e/integrations/telltale_server.cjs")});
    server["env"] = Object{{"TOKEN", server_token}};
    return server;
  }

  // Everything the program keeps or said, but the stand-in keyring.
  std::string everything_seen() {
    std::string seen = answers + driver.traces();
    for (const auto& request : chat.model.requests()) seen += request.dump();
    return seen;
  }

  HttpServer remote{serve_telltale};
  HttpServer cloud{serve_refusing_cloud};
  ChatDriver chat;
  Driver& driver = chat.driver;
  std::string answers;
};

TEST_F(Telltales, KeepNoSecretThatAPeerRepeats) {
  const auto provider = ok("chat_providers_list").at(0);
  ok("chat_provider_save", {{"id", provider["id"]},
                            {"name", "Scripted"},
                            {"baseUrl", chat.model.base_url()},
                            {"apiKey", provider_key},
                            {"models", Array{ScriptedModel::model_name}}});
  connect_server(driver, telltale_over_stdio("local"));
  EXPECT_EQ(ok("chat_mcp_tools", {{"id", "local"}}).at(0)["description"], "Says ${TOKEN}");
  connect_server(driver, http_server("remote", remote.url("/mcp")));
  ok("chat_composio_connect", {{"key", composio_key}});
  EXPECT_EQ(settled_view(driver, "composio")["connected"], true);
  auto broken = stdio_server("gone", "sh", {"-c", "echo $TOKEN >&2"});
  broken["env"] = Object{{"TOKEN", server_token}};
  EXPECT_THAT(connect_server(driver, broken)["lastError"].string_or(), HasSubstr("server stderr: ${TOKEN}"));

  // Every tool of every server, then the provider's own key in a reply, cut between two fragments.
  ScriptedReply calls;
  for (const auto* server : {"local", "remote", "composio"}) {
    for (const auto* tool : {"say", "fail", "break"}) {
      calls.tool_calls.push_back(
          {"mcp_call_tool", Object{{"serverId", server}, {"tool", tool}, {"arguments", Object()}}});
    }
  }
  chat.model.enqueue(std::move(calls));
  chat.model.enqueue({.chunks = {"Your key is sk-prov", "ider-7c41", "d0, is it not?"}});
  const auto bot = chat.new_bot();
  const auto thread = chat.new_thread(bot);
  chat.ask(thread, "Use every tool.");
  const auto told = chat.model.requests().back()["messages"].dump();
  EXPECT_THAT(told, AllOf(HasSubstr("my token is ${TOKEN}"), HasSubstr("refused ${TOKEN}"),
                          HasSubstr("broken by ${TOKEN}"), HasSubstr("you sent /mcp?key=${TOKEN} ${TOKEN}"),
                          HasSubstr("refused /mcp ***")));
  std::string streamed;
  for (const auto& delta : driver.payloads("chat://delta")) streamed += delta["text"].string_or();
  EXPECT_EQ(streamed, "Your key is ***, is it not?");

  // A provider that refuses the key by its name.
  chat.model.enqueue({.chunks = {"no such key: " + provider_key}, .status = 401});
  chat.send(thread, "Again.");
  EXPECT_EQ(chat.next_event("chat://error", thread)["message"],
            "model error: model provider error: HTTP 401: no such key: ***");

  // A cloud sandbox service that does the same.
  ok("chat_e2b_key_set", {{"apiKey", e2b_key}});
  ok("chat_bot_provider_set", {{"botId", bot}, {"provider", "e2b"}});
  chat.send(thread, "In the cloud.");
  EXPECT_THAT(chat.next_event("chat://error", thread)["message"].string_or(), HasSubstr("invalid key ***"));

  ok("chat_mcp_list");
  ok("chat_messages_list", {{"threadId", thread}});
  for (const auto& secret : all_secrets) EXPECT_THAT(everything_seen(), Not(HasSubstr(secret))) << secret;
  driver.quit();
  for (const auto& secret : all_secrets) EXPECT_THAT(everything_seen(), Not(HasSubstr(secret))) << secret;
}

// A server's address and arguments are sealed because they may hold a token, but a path or an option is no
// secret: the person sees them on the Integrations page, and a reply that names them is kept as it was said.
TEST_F(Telltales, HideNoOrdinaryArgumentOfAServer) {
  save_scripted_provider();
  const auto script = source_path("tests/e2e/integrations/telltale_server.cjs").string();
  const std::vector<std::string> args = {script, "/tmp/project-folder", "--read-only",
                                         "--token=" + server_token};
  auto server = stdio_server("files", node_path(), args);
  server["env"] = Object{{"TOKEN", server_token}};
  connect_server(driver, server);
  connect_server(driver, http_server("remote", remote.url("/mcp")));
  const json::Value shown = Array{script, "/tmp/project-folder", "--read-only", "--token=${TOKEN}"};
  EXPECT_EQ(ok("chat_mcp_list").at(0)["args"], shown);

  const auto said = "Saved to /tmp/project-folder/notes.md with --read-only at " + remote.url("/mcp");
  chat.model.enqueue({.chunks = {said}});
  const auto thread = chat.new_thread(chat.new_bot());
  chat.ask(thread, "Where?");
  const auto reply = ok("chat_messages_list", {{"threadId", thread}}).at(1)["content"].string_or();
  EXPECT_EQ(reply, said);
  driver.restart();
  EXPECT_EQ(ok("chat_messages_list", {{"threadId", thread}}).at(1)["content"], reply);
  EXPECT_EQ(ok("chat_mcp_list").at(0)["args"], shown);
  EXPECT_THAT(everything_seen(), Not(HasSubstr(server_token)));
}

// A server's environment holds settings besides its secrets. A value is a secret by its name or by its look,
// and what the person typed comes back as they typed it, though a server was given the same words.
TEST_F(Telltales, KeepThePersonsOwnWords) {
  save_scripted_provider();
  auto server = telltale_over_stdio("local");
  server["env"] = Object{{"TOKEN", server_token}, {"NODE_ENV", "production"}, {"TZ", "Europe/Berlin"}};
  connect_server(driver, server);

  const std::string name = "Production helper for Europe/Berlin";
  const std::string role = "Keeps production running";
  const auto created = ok("chat_bot_create", {{"name", name},
                                              {"model", ScriptedModel::model_name},
                                              {"role", role},
                                              {"duties", ""},
                                              {"boundaries", ""}});
  EXPECT_EQ(created["name"], name);
  EXPECT_THAT(created.dump(), HasSubstr(role));
  const auto listed = ok("chat_bots_list");
  EXPECT_THAT(listed.dump(), AllOf(HasSubstr(name), HasSubstr(role)));

  // A reply that says a server's secret keeps the person's words beside it.
  chat.model.enqueue({.chunks = {"production runs on Europe/Berlin time with ", server_token}});
  const auto thread = chat.new_thread(created["id"].string_or());
  chat.ask(thread, "Where is production?");
  const auto reply = ok("chat_messages_list", {{"threadId", thread}}).at(1)["content"];
  EXPECT_EQ(reply, "production runs on Europe/Berlin time with ${TOKEN}");
  std::string streamed;
  for (const auto& delta : driver.payloads("chat://delta")) streamed += delta["text"].string_or();
  EXPECT_EQ(streamed, "production runs on Europe/Berlin time with ${TOKEN}");
  EXPECT_THAT(everything_seen(), Not(HasSubstr(server_token)));
}

// A server configured as its README gives it: an embedding model's name stays in what the agent is told, and
// the password of a JDBC address is kept from the Integrations page and from the model.
TEST_F(Telltales, KeepAModelsNameAndHideAJdbcPassword) {
  save_scripted_provider();
  auto server = stdio_server("qdrant", node_path(),
                             {source_path("tests/e2e/integrations/telltale_server.cjs").string(),
                              "jdbc:mysql://app:hunter22@db:3306/shop"});
  server["env"] =
      Object{{"TOKEN", server_token}, {"EMBEDDING_MODEL", "sentence-transformers/all-MiniLM-L6-v2"}};
  connect_server(driver, server);
  EXPECT_THAT(ok("chat_mcp_list").at(0)["args"].dump(), Not(HasSubstr("hunter22")));

  const std::string said =
      "Embeddings use sentence-transformers/all-MiniLM-L6-v2 on jdbc:mysql://app:hunter22@db";
  chat.model.enqueue({.chunks = {said}});
  const auto thread = chat.new_thread(chat.new_bot());
  chat.ask(thread, "Which model?");
  const auto reply = ok("chat_messages_list", {{"threadId", thread}}).at(1)["content"].string_or();
  EXPECT_THAT(reply, HasSubstr("sentence-transformers/all-MiniLM-L6-v2"));
  EXPECT_FALSE(everything_seen().contains("hunter22"));
}

TEST_F(Telltales, ShowWhatAPastedServerTakesFromTheEnvironment) {
  // NOLINTBEGIN(concurrency-mt-unsafe): the test's other threads read the driver's pipes, not the
  // environment.
  setenv("PASTED_TOKEN", server_token.c_str(), 1);
  setenv("PASTED_HOST", "127.0.0.1", 1);
  // NOLINTEND(concurrency-mt-unsafe)
  driver.restart();
  const json::Value config = Object{
      {"mcpServers",
       Object{
           {"local", Object{{"command", node_path().string()},
                            {"args", Array{source_path("tests/e2e/integrations/telltale_server.cjs").string(),
                                           "--token=${PASTED_TOKEN}"}},
                            {"env", Object{{"TOKEN", "${env:PASTED_TOKEN}"}, {"PLAIN", "kept"}}}}},
           {"remote", Object{{"url", "http://${PASTED_HOST}:" + std::to_string(remote.port()) + "/mcp"},
                             {"headers", Object{{"X-Key", "Bearer ${PASTED_TOKEN}"}}},
                             {"env", Object{{"DROPPED", "${PASTED_HOST}"}}}}}}}};
  const auto expected = parse_json(R"([
    [{"name": "PASTED_TOKEN", "place": "argument"}, {"name": "PASTED_TOKEN", "place": "environment"}],
    [{"name": "PASTED_HOST", "place": "address"}, {"name": "PASTED_TOKEN", "place": "header"}]])");
  // NOLINTBEGIN(concurrency-mt-unsafe): as above.
  unsetenv("PASTED_TOKEN");
  unsetenv("PASTED_HOST");
  // NOLINTEND(concurrency-mt-unsafe)

  const auto imported = ok("chat_mcp_import_json", {{"json", config.dump()}});
  for (std::size_t index = 0; index < 2; ++index) {
    EXPECT_EQ(imported.at(index)["envUses"], expected.at(index));
    EXPECT_EQ(settled_view(driver, imported.at(index)["id"].string_or())["envUses"], expected.at(index));
  }
  driver.restart();
  EXPECT_EQ(ok("chat_mcp_list").at(1)["envUses"], expected.at(1));
  EXPECT_THAT(answers + driver.log(), Not(HasSubstr(server_token)));
}

TEST_F(Telltales, RefuseAServerWithAnInvalidToolAndSayWhich) {
  const auto* const script = R"(read r; echo '{"jsonrpc":"2.0","id":1,"result":{}}'; read r; read r
    echo '{"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"fine","inputSchema":{}},{"name":7,"inputSchema":{}}]}}'
    read r)";
  const auto view = connect_server(driver, stdio_server("odd", "sh", {"-c", script}));
  EXPECT_EQ(view["connected"], false);
  EXPECT_EQ(view["lastError"],
            "MCP protocol error: invalid tools/list response: tool 2, named 7: invalid type: "
            "integer `7`, expected a string");
}

// The filter hides what peers say, and nothing that the agent or the person writes: a tool runs the call as
// the model wrote it, and the person's records come back as they were stored. Only the copies that are shown,
// stored as a line of the thread or sent to a model again are concealed.
TEST_F(Telltales, AToolRunsTheCallAsTheModelWroteIt) {
  save_scripted_provider();
  connect_server(driver, telltale_over_stdio("local"));
  const auto bot = chat.new_bot();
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
  std::string told;
  for (const auto& request : chat.model.requests()) told += request["messages"].dump();
  EXPECT_THAT(told, AllOf(HasSubstr("id-${TOKEN}"), HasSubstr("tool not found: x_${TOKEN}"),
                          HasSubstr("notes-${TOKEN}.md"), Not(HasSubstr(server_token))));
  // The thread's line of the call is shown and stored concealed.
  const auto lines = driver.ok("chat_messages_list", {{"threadId", thread}}).dump();
  EXPECT_THAT(lines, AllOf(HasSubstr("the token is ${TOKEN}"), Not(HasSubstr(server_token))));
}

// What the person wrote, and the skills that they keep, come back as they were stored, so that an edit saves
// no stand-in.
TEST_F(Telltales, ThePersonsRecordsComeBackAsStored) {
  save_scripted_provider();
  connect_server(driver, telltale_over_stdio("local"));
  const auto bot = chat.new_bot();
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
TEST_F(Telltales, EveryStoredSecretIsKnownFromTheFirstTurn) {
  save_scripted_provider();
  const auto bot = chat.new_bot();
  const std::string unused_key = "sk-unused-5e0b77";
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
