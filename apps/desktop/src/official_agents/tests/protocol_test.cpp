/*
 * Drives ClaudeClient and AcpClient without an agent process. hear() hands a client one message as
 * if the agent had said it, and Wire collects what the client writes back. Events and most written
 * messages are compared as exact JSON text, whose keys come out in alphabetical order.
 * Wire::take() empties the record, so a check covers what was written since the previous take.
 */
#include <utility>

#include <tavix/testing/testing.h>

#include "official_agents/acp.h"
#include "official_agents/claude.h"

namespace tavix::official_agents {
namespace {

using test::error_of;
using test::must;

// Stands where the agent's input would be.
struct Wire {
  // The returned function points to this Wire, which therefore has to stay in place and outlive
  // the client; the fixtures declare it first. Setting is_open to false plays an agent that no
  // longer reads.
  WriteMessage writer() {
    return [this](const json::Value& message) {
      if (is_open) written += message.dump();
      return is_open;
    };
  }
  std::string take() { return std::exchange(written, {}); }

  std::string written;
  bool is_open = true;
};

// The events that a message causes, or the error.
std::string hear(AgentProtocol& client, std::string_view message) {
  // An error and the events share one return value, and several events are joined without a
  // separator. An empty string means that the message caused neither.
  const auto events = client.handle_message(test::parse_json(message));
  if (!events) return events.error().message();
  std::string text;
  for (const auto& event : *events) text += event.to_json();
  return text;
}

constexpr std::string_view ready = R"({"kind":"ready"})";

class Claude : public testing::Test {
 protected:
  // The client takes this reply as the end of its start-up, although the fixture never calls
  // initialize(). The prompt is dropped from the record, so a test sees just what follows it.
  void begin_turn() {
    hear(client, R"({"type":"control_response","response":{"request_id":"initialize","subtype":"success"}})");
    must(client.prompt("go"));
    wire.take();
  }
  // The request id is always "r", so asking twice in a turn repeats an id that may still be
  // waiting.
  std::string ask(std::string_view input) {
    return hear(client, fmt::format(R"({{"type":"control_request","request_id":"r",
        "request":{{"subtype":"can_use_tool","tool_name":"Bash","input":{}}}}})",
                                    input));
  }

  Wire wire;
  ClaudeClient client{wire.writer()};
};

TEST_F(Claude, TakesOnePromptAtATimeOnceInitialized) {
  // Before the agent has confirmed the start-up, a prompt is refused in the same way as during a
  // turn.
  EXPECT_EQ(error_of(client.prompt("early")), "Claude Code is busy.");
  begin_turn();
  EXPECT_EQ(error_of(client.prompt("second")), "Claude Code is busy.");
  // The entry in `errors` is a number, not a text, so the event falls back to the fixed sentence.
  // The turn is over all the same.
  EXPECT_EQ(hear(client, R"({"type":"result","is_error":true,"errors":[7]})"),
            R"({"kind":"turnError","text":"Claude Code could not finish this turn."})");

  // With no turn running, a further result must not report ready again.
  EXPECT_EQ(hear(client, R"({"type":"result"})"), "");
  EXPECT_EQ(error_of(client.prompt(" \n")), "Enter a message.");
  must(client.cancel());
  wire.is_open = false;
  EXPECT_EQ(error_of(client.prompt("lost")), "Claude Code disconnected.");
  wire.is_open = true;
  // The prompt that failed to send has not begun a turn, so this one is accepted. Its outer spaces
  // stay, although a text of nothing but whitespace is refused. The record below holds this
  // message alone, so the cancel outside a turn wrote nothing.
  must(client.prompt(" é "));
  EXPECT_EQ(wire.take(), R"({"message":{"content":[{"text":" é ","type":"text"}],"role":"user"},)"
                         R"("parent_tool_use_id":null,"session_id":"","type":"user"})");
}

TEST_F(Claude, GrantsOnlyTheInputThatWasShownAndOnlyDuringItsTurn) {
  // No turn has begun, so the user is shown nothing and the agent gets an error as its answer.
  EXPECT_EQ(ask("{}"), "");
  EXPECT_EQ(wire.take(),
            R"({"response":{"error":"Unsupported host request.","request_id":"r","subtype":"error"},)"
            R"("type":"control_response"})");

  begin_turn();
  EXPECT_THAT(ask(R"({"command":"ls"})"), testing::HasSubstr("permission"));
  // The same id again, now with another command, while the first request waits. It must neither be
  // shown nor replace the first: the answer below still grants "ls".
  EXPECT_EQ(ask(R"({"command":"rm"})"), "");
  // An unknown option leaves the request open, so the "allow" that follows still counts.
  EXPECT_EQ(error_of(client.answer_permission("r", "always")), "Unknown permission option.");
  must(client.answer_permission("r", "allow"));
  EXPECT_EQ(wire.take(),
            R"({"response":{"request_id":"r","response":{"behavior":"allow",)"
            R"("updatedInput":{"command":"ls"}},"subtype":"success"},"type":"control_response"})");
  EXPECT_EQ(error_of(client.answer_permission("r", "allow")), "Permission request expired.");

  // A request left unanswered expires with its turn.
  ask("{}");
  EXPECT_EQ(hear(client, R"({"type":"result"})"), ready);
  EXPECT_EQ(error_of(client.answer_permission("r", "allow")), "Permission request expired.");
}

TEST_F(Claude, EndsTheSessionOnABrokenControlMessage) {
  EXPECT_EQ(hear(client, R"({"type":"control_request","request_id":1})"), "Invalid Claude Code request.");
  EXPECT_EQ(
      hear(client, R"({"type":"control_response","response":{"request_id":"initialize","subtype":"error"}})"),
      "Could not initialize Claude Code.");
}

// The reply to the client's first request. It offers the sign-in method that the SignIn cases
// need; a list with just "key" is refused.
constexpr std::string_view initialized =
    R"({"id":1,"result":{"protocolVersion":1,"authMethods":[{"id":"oauth-personal"}]}})";

// Replies are given in order, id 1 to the first request and id 2 to the one after it. A protocol
// version of 1.0 is not taken for the integer 1. The braces in "no {room}" must come through
// untouched, so the agent's text can't be used as a format string. Error -32000 becomes an auth
// event while working, but a plain failure during a sign-in.
TEST(AcpHandshake, FailsWithItsReason) {
  const struct {
    Purpose purpose;
    std::vector<std::string_view> replies;
    std::string_view outcome;
  } cases[] = {
      {Purpose::Work, {R"({"id":1,"result":{"protocolVersion":1.0}})"}, "Unsupported ACP protocol version."},
      {Purpose::Work, {R"({"id":1,"error":{}})"}, "Agent request failed."},
      {Purpose::Work, {initialized, R"({"id":2,"result":{}})"}, "Missing ACP session ID."},
      {Purpose::Work, {initialized, R"({"id":2,"error":{"code":1,"message":"no {room}"}})"}, "no {room}"},
      {Purpose::Work,
       {initialized, R"({"id":2,"error":{"code":-32000}})"},
       R"({"kind":"auth","text":"Sign in to Google again."})"},
      {Purpose::SignIn,
       {R"({"id":1,"result":{"protocolVersion":1,"authMethods":[{"id":"key"}]}})"},
       "Personal Google sign-in is unavailable."},
      {Purpose::SignIn,
       {initialized, R"({"id":2,"error":{"code":-32000}})"},
       "Google sign-in didn't complete. Try again."},
  };
  for (const auto& [purpose, replies, outcome] : cases) {
    Wire wire;
    AcpClient client(wire.writer(), "/project", purpose);
    must(client.initialize());
    std::string heard;
    // Joining what all replies cause also proves that the earlier ones caused nothing.
    for (const auto reply : replies) heard += hear(client, reply);
    EXPECT_EQ(heard, outcome);
    EXPECT_EQ(error_of(client.prompt("go")), "Start an agent session first.");
  }
}

class AcpTurn : public testing::Test {
 protected:
  // The handshake uses up ids 1 and 2, so the prompt goes out as request 3, and a reply with that
  // id ends the turn.
  AcpTurn() {
    must(client.initialize());
    hear(client, initialized);
    hear(client, R"({"id":2,"result":{"sessionId":"s"}})");
    must(client.prompt("go"));
    wire.take();
  }
  std::string ask(std::string_view session, std::string_view options) {
    return hear(client, fmt::format(R"({{"id":"7","method":"session/request_permission",
        "params":{{"sessionId":"{}","options":{}}}}})",
                                    session, options));
  }

  static constexpr std::string_view options = R"([{"name":"Yes","optionId":"y"}])";
  Wire wire;
  AcpClient client{wire.writer(), "/project", Purpose::Work};
};

TEST_F(AcpTurn, IgnoresWhatDoesNotBelongToIt) {
  // In order: a reply already received, the text "3" where the number 3 is awaited, a message that
  // is not an object, an update for another session, and a chunk of this session that holds no
  // text.
  for (const auto* stray : {R"({"id":2,"result":{}})", R"({"id":"3","result":{}})", "[]",
                            R"({"method":"session/update","params":{"sessionId":"other",
                                "update":{"sessionUpdate":"tool_call","title":"Read"}}})",
                            R"({"method":"session/update","params":{"sessionId":"s",
                                "update":{"sessionUpdate":"agent_message_chunk","content":{"type":"image"}}}})"})
    EXPECT_EQ(hear(client, stray), "") << stray;
  EXPECT_EQ(error_of(client.prompt("second")), "The agent is busy.");
  EXPECT_EQ(hear(client, R"({"id":3,"error":{"message":"quota"}})"),
            R"({"kind":"turnError","text":"quota"})");
  must(client.cancel());
  // Empty, so neither the stray messages nor a cancel after the end of the turn made the client
  // write.
  EXPECT_EQ(wire.take(), "");
}

TEST_F(AcpTurn, AnswersEveryPermissionRequest) {
  EXPECT_EQ(ask("other", options), "");
  EXPECT_EQ(wire.take(),
            R"({"error":{"code":-32601,"message":"Unsupported client request"},"id":"7","jsonrpc":"2.0"})");
  // One option without a name makes the whole list unusable, not just that option. The agent gets
  // an error with JSON-RPC's code for invalid parameters, and the session goes on.
  for (const auto* unusable : {"[]", R"([{"name":"Yes","optionId":"y"},{"optionId":"n"}])"}) {
    EXPECT_EQ(ask("s", unusable), "");
    EXPECT_THAT(wire.take(), testing::HasSubstr("-32602"));
  }
  // Options that are no list at all are a failure of handle_message, not an answer to the agent.
  EXPECT_EQ(ask("s", "null"), "Invalid permission request.");

  // The event carries the request's id as JSON text, quotes included, so the string "7" stays
  // distinct from the number 7 and can be sent back as it came.
  EXPECT_EQ(test::parse_json(ask("s", options))["id"], "\"7\"");
  EXPECT_EQ(error_of(client.answer_permission("\"7\"", "n")), "Unknown permission option.");
  // The refused option "n" left the request open, so the end of the turn has to answer it with
  // "cancelled". A later answer then finds it expired.
  EXPECT_EQ(hear(client, R"({"id":3,"result":{}})"), ready);
  EXPECT_EQ(wire.take(), R"({"id":"7","jsonrpc":"2.0","result":{"outcome":{"outcome":"cancelled"}}})");
  EXPECT_EQ(error_of(client.answer_permission("\"7\"", "y")), "Permission request expired.");
}

}  // namespace
}  // namespace tavix::official_agents
