/*
 * Tests how a conversation becomes the JSON body of a ChatGPT request. chatgpt_wire_name gives a
 * tool a name the protocol accepts, WireNameTable leads such names back, and
 * Conversation::build_request writes messages, calls and tools with them. A Conversation also has
 * state: save stores the raw items of a reply under its tool calls, and later requests replay them
 * in place of the plain message. Whether a saved reply lives on depends on the history passed to
 * each build_request, so the order of calls in the replay test matters.
 */
#include <tavix/testing/testing.h>

#include "chatgpt/conversation.h"
#include "chatgpt/tool_names.h"

namespace tavix::model_openai {
namespace {

using core::ModelMessage;
using core::Role;
using test::error_of;
using test::must;
using test::parse_json;

// Builds a real request, so calling it can also make the conversation forget a saved reply.
json::Value input_of(Conversation& conversation, std::vector<ModelMessage> messages) {
  return parse_json(
      must(conversation.build_request({.model = "m", .messages = std::move(messages)})))["input"];
}

TEST(ChatGptWireName, IsAShortSafeStemAndTheHashOfTheWholeName) {
  // An empty name has no stem to keep, so "tool" takes its place.
  EXPECT_EQ(chatgpt_wire_name(""), "tool_cbf29ce484222325");
  EXPECT_EQ(chatgpt_wire_name("a"), "a_af63dc4c8601ec8c");

  // Two underscores for "é" and "." and 45 of the 98 x's make a stem of 47 characters; with the
  // underscore and 16 hex digits the name has 64. The added "y" lies beyond the cut, so only the
  // hash, taken over the whole name, tells the two apart.
  const auto long_name = "é." + std::string(98, 'x');
  EXPECT_THAT(chatgpt_wire_name(long_name), testing::MatchesRegex("__x{45}_[0-9a-f]{16}"));
  EXPECT_NE(chatgpt_wire_name(long_name), chatgpt_wire_name(long_name + "y"));
}

TEST(ChatGptWireName, NeverMapsAnUnknownNameToARealTool) {
  // Calls in the history count as known names too, so "old" can be led back although it is no
  // longer among the tools.
  const auto names = must(WireNameTable::of(
      {.messages = {ModelMessage::assistant("", {{"id", "old"}})}, .tools = {{.name = "unregistered:x"}}}));
  EXPECT_EQ(names.tool_name(chatgpt_wire_name("old")), "old");
  EXPECT_EQ(names.tool_name("old"), "unregistered:old");
  // A single prefix would turn "x" into "unregistered:x", which is a real tool here, so the prefix
  // is repeated until the name is free.
  EXPECT_EQ(names.tool_name("x"), "unregistered:unregistered:x");
}

TEST(ChatGptRequest, WritesMessagesCallsAndTools) {
  // The temperature is set but must not appear in the body. The first assistant message has no
  // text and yields only its call, while the second yields a message and then its call.
  const core::ModelRequest request{.model = "m",
                                   .messages = {ModelMessage::system("rules"),
                                                {.role = Role::User, .images = {{"image/png", "AAA"}}},
                                                ModelMessage::assistant("", {{"one", "a", json::Object{}}}),
                                                ModelMessage::tool("one", "done"),
                                                ModelMessage::assistant("next", {{"two", "a"}})},
                                   .tools = {{.name = "a", .description = "does"}},
                                   .temperature = 0.5F,
                                   .reasoning_effort = core::ReasoningEffort::Low};

  EXPECT_EQ(parse_json(must(Conversation().build_request(request))), parse_json(R"({
    "model":"m","store":false,"stream":true,"include":["reasoning.encrypted_content"],
    "reasoning":{"effort":"low"},
    "input":[
      {"role":"developer","content":"rules"},
      {"role":"user","content":[{"type":"input_text","text":""},
                                {"type":"input_image","image_url":"data:image/png;base64,AAA"}]},
      {"type":"function_call","namespace":"tavix","call_id":"one","name":"a_af63dc4c8601ec8c","arguments":"{}"},
      {"type":"function_call_output","call_id":"one","output":"done"},
      {"role":"assistant","content":"next"},
      {"type":"function_call","namespace":"tavix","call_id":"two","name":"a_af63dc4c8601ec8c","arguments":"null"}],
    "tools":[{"type":"namespace","name":"tavix","description":"Local tools","tools":[
      {"type":"function","name":"a_af63dc4c8601ec8c","description":"does","strict":false,
       "parameters":{"type":"object","properties":{},"additionalProperties":true}}]}]})"));
}

TEST(ChatGptRequest, RefusesWhatTheProtocolCannotCarry) {
  // An assistant role alone is not enough for a tool call, nor is an ID alone; the last two cases
  // each lack one of them.
  const std::pair<ModelMessage, std::string> cases[] = {
      {{.media = {{}}}, "The ChatGPT adapter does not support audio or video inputs."},
      {{.role = Role::System, .images = {{"image/png"}}},
       "ChatGPT image inputs must belong to a user message."},
      {{.images = {{"image/jpg"}}}, "Unsupported ChatGPT image format."},
      {ModelMessage::tool("", "done"), "A tool result is missing its call ID."},
      {ModelMessage::assistant("", {{"", "a"}}), "A tool call must have an assistant message and a call ID."},
      {{.tool_calls = {{"id", "a"}}}, "A tool call must have an assistant message and a call ID."},
  };
  Conversation conversation;
  for (const auto& [message, error] : cases) {
    EXPECT_EQ(error_of(conversation.build_request({.model = "m", .messages = {message}})), error);
  }
  // A model name of spaces counts as none.
  EXPECT_EQ(error_of(conversation.build_request({.model = " "})), "Choose a ChatGPT model.");
}

TEST(ChatGptRequest, ReplaysASavedReplyOnlyForTheSameCallsAndUntilTheHistoryDropsIt) {
  const std::vector<core::ToolCall> calls{{"a", "tool"}, {"b", "tool"}};
  const auto message = ModelMessage::assistant("text", calls);
  Conversation conversation;
  // The saved items differ from what the message alone would produce, which shows below whether
  // they were replayed.
  conversation.save(calls,
                    parse_json(R"([{"type":"reasoning","id":"r"},{"type":"function_call"}])").elements());

  // The message occurs twice in the history. Its function call is replayed both times, but the
  // reasoning item with the ID "r" is sent once.
  EXPECT_EQ(input_of(conversation, {message, message}), parse_json(R"([{"type":"reasoning","id":"r"},
    {"type":"function_call","namespace":"tavix"},{"type":"function_call","namespace":"tavix"}])"));
  // With only one of the two saved calls the reply does not match, so the message is written from
  // its own text. The history still contains call "a", and the next line shows that the saved
  // reply has survived.
  EXPECT_EQ(input_of(conversation, {ModelMessage::assistant("fewer", {calls[0]})}).at(0)["content"], "fewer");
  EXPECT_EQ(input_of(conversation, {message}).at(0)["type"], "reasoning");

  // This history holds none of the saved calls, so the reply is dropped; when the message returns,
  // it is written as plain text.
  input_of(conversation, {ModelMessage::user("something else")});
  EXPECT_EQ(input_of(conversation, {message}).at(0)["content"], "text");
}

}  // namespace
}  // namespace tavix::model_openai
