/*
 * Runs McpState against real child processes: small `sh` scripts that play an MCP server over
 * stdin and stdout. The scripts answer with fixed request ids, so a test also depends on how many
 * requests went out before. Most tests share the id "notes", which lets one configuration compete
 * with another for the same connection.
 */
#include "mcp_state/mcp_state.h"

#include <future>

#include <tavix/net/http.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

#include "chat_store/mcp_servers.h"

namespace tavix {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;

// Answers one call, and then dies.
const McpServerConfig notes{.id = "notes", .command = "sh", .args = {"-c", R"(
  read r; echo '{"id":1}'; read r; read r
  echo '{"id":2,"result":{"tools":[{"name":"look","inputSchema":{},"annotations":{"readOnlyHint":true}},' \
    '{"name":"wipe","inputSchema":{}}]}}'
  read r; echo '{"id":3,"result":"seen"}'; echo crashed >&2)"}};
// Has the id of `notes` but a command that cannot start, so an attempt succeeds only if it never
// gets as far as starting it.
const McpServerConfig broken{.id = "notes", .command = "/nowhere"};
const std::string disconnected = "MCP server disconnected in Integrations: notes";

class Registry : public testing::Test {
 protected:
  // Connects a server that answers the handshake and then, once it has read a call, runs `then`; gives that
  // call, which is then under way.
  std::future<Result<json::Value>> call_in_progress(const std::string& then, std::stop_token cancel = {}) {
    // Reaches the script as `$0`. The script touches it after its fourth read, the first three
    // being the handshake and the request for the tools.
    const auto called = folder / "called";
    const McpServerConfig server{
        .id = "notes",
        .command = "sh",
        .args = {"-c",
                 R"(read r; echo '{"id":1}'; read r; read r; echo '{"id":2}'; read r; touch "$0"; )" + then,
                 called}};
    must(state.connect(server, ConnectMode::Explicit));
    // call_tool() blocks until it is answered or ended, so it needs a thread of its own.
    auto call = std::async(std::launch::async, [this, cancel] {
      return state.call_tool("notes", "look", nullptr, ToolAccess::Any, cancel);
    });
    // Without this wait, a test's disconnect or cancel could come before the call has reached the
    // server.
    EXPECT_TRUE(test::eventually([&] { return std::filesystem::exists(called); }));
    return call;
  }

  const test::TempFolder folder;
  net::HttpClient http;
  // Declared after `http`, from which it is built. The empty stop token never asks it to quit.
  McpState state{http, {}};
};

TEST_F(Registry, OnlyTheUserUndoesADisconnect) {
  EXPECT_EQ(error_of(state.tools("notes")), "MCP server not connected: notes");
  const auto asked_before = state.prepare_connect(notes, ConnectMode::Explicit);
  // False because nothing was connected, yet the disconnect still counts: it stops the attempt
  // prepared above and the lazy one below.
  EXPECT_FALSE(state.disconnect("notes"));
  EXPECT_EQ(error_of(asked_before()), disconnected);
  EXPECT_EQ(error_of(state.connect(notes, ConnectMode::Lazy)), disconnected);
  EXPECT_EQ(error_of(state.tools("notes")), disconnected);

  must(state.connect(notes, ConnectMode::Explicit));
  EXPECT_THAT(state.connected_servers(), ElementsAre("notes"));
  EXPECT_TRUE(state.disconnect("notes"));
  EXPECT_TRUE(state.connected_servers().empty());
}

TEST_F(Registry, ALiveConnectionOutlastsLaterAttempts) {
  must(state.connect(notes, ConnectMode::Lazy));
  // Succeeds without running the broken command, since a lazy connect is content with the live
  // connection. The explicit one below does try, and fails.
  must(state.connect(broken, ConnectMode::Lazy));
  EXPECT_FALSE(state.connect(broken, ConnectMode::Explicit));

  const auto status = state.status("notes");
  EXPECT_THAT(status.tool_names, ElementsAre("look", "wipe"));
  EXPECT_EQ(status.last_error, std::nullopt);
}

TEST_F(Registry, GuardsReadOnlyCallsAndDropsAChildThatDied) {
  must(state.connect(notes, ConnectMode::Explicit));
  // "wipe" has no read-only hint and "unknown" is not listed. Neither call may reach the child,
  // which answers just one, with id 3; "look" below still gets that answer.
  for (const auto* tool : {"wipe", "unknown"})
    EXPECT_EQ(error_of(state.call_tool("notes", tool, nullptr, ToolAccess::ReadOnly)),
              "A read-only source is required.");
  EXPECT_EQ(must(state.call_tool("notes", "look", nullptr, ToolAccess::ReadOnly)), "seen");

  // After its one answer the script writes "crashed" to stderr and exits, so the next call finds
  // stdout closed.
  const std::string reason = "MCP server closed stdout; server stderr: crashed";
  EXPECT_EQ(error_of(state.call_tool("notes", "wipe", nullptr, ToolAccess::Any)),
            "MCP transport error: " + reason);
  EXPECT_EQ(error_of(state.tools("notes")), "MCP server notes: " + reason);
}

TEST_F(Registry, ADisconnectEndsACallThatIsNeverAnswered) {
  auto call = call_in_progress("sleep 600");
  // The call is then all that holds the first child.
  must(state.connect(notes, ConnectMode::Explicit));
  // Must end a call on the connection that was just replaced, not only calls on the current one.
  state.disconnect("notes");
  EXPECT_EQ(error_of(call.get()), disconnected);
}

TEST_F(Registry, AnAbandonedCallKeepsTheConnectionAndItsLateAnswerIsDropped) {
  // The answer to the first call comes only once the second has been asked.
  std::stop_source cancel;
  // The handshake uses ids 1 and 2, so the abandoned call has 3 and the next one 4. The late
  // answer arrives first and must not be taken for the second call's.
  auto call = call_in_progress(
      R"(read r; echo '{"id":3,"result":"late"}'; echo '{"id":4,"result":"second"}'; sleep 600)",
      cancel.get_token());
  cancel.request_stop();
  EXPECT_EQ(error_of(call.get()), "The MCP call was abandoned.");

  EXPECT_TRUE(state.is_connected("notes"));
  EXPECT_EQ(must(state.call_tool("notes", "look", nullptr, ToolAccess::Any)), "second");
}

TEST(RegistryQuitting, EndsAConnectThatIsNeverAnsweredWithoutBlamingThePerson) {
  const net::HttpClient http;
  std::stop_source quitting;
  McpState state{http, quitting.get_token()};
  const McpServerConfig silent{.id = "notes", .command = "sh", .args = {"-c", "sleep 600"}};
  auto connect = std::async(std::launch::async, [&] { return state.connect(silent, ConnectMode::Explicit); });
  // Shows that the connect is still waiting for the silent child when the stop is requested.
  EXPECT_EQ(connect.wait_for(200ms), std::future_status::timeout);
  quitting.request_stop();
  EXPECT_EQ(error_of(connect.get()), "the program is quitting");
}

TEST_F(Registry, DoesNotStartAServerWithoutItsSecrets) {
  auto sealed = notes;
  // The command itself would work, so the refusal comes from this error alone, which the status
  // then repeats.
  sealed.unreadable = Error("the keyring is locked");
  EXPECT_FALSE(state.connect(sealed, ConnectMode::Lazy));
  EXPECT_EQ(state.status("notes").last_error, "the keyring is locked");
}

}  // namespace
}  // namespace tavix
