/*
 * Checks the JSON body that build_chat_request writes for each kind of provider, and the tool
 * names that go into it. body_of turns a request and a provider kind into the body text or an
 * error, so no server takes part. Tests that compare raw text also pin key order and the absence
 * of unset fields, while those that compare parsed JSON ignore layout. The last test takes
 * ToolNameMap alone through both directions, because a reply names a tool by its wire name and
 * must lead back to the registered one.
 */
#include <tavix/testing/testing.h>

#include "compatible/request.h"

namespace tavix::model_openai {
namespace {

using core::MediaKind;
using core::ModelMessage;
using test::error_of;
using test::must;
using test::parse_json;

// Builds the name map from the request's own tools and copies the reasoning effort into the
// options, as build_chat_request takes both apart from the request.
Result<std::string> body_of(const core::ModelRequest& request, ProviderKind kind = ProviderKind::Compatible) {
  return build_chat_request(request, {kind, ToolNameMap(request.tools)},
                            {.reasoning_effort = request.reasoning_effort});
}

TEST(ChatRequest, SendsOnlyWhatIsSetWithSortedKeys) {
  core::ModelRequest request{.model = "models/m", .messages = {ModelMessage::system("")}};
  EXPECT_EQ(must(body_of(request)), R"({"messages":[{"content":"","role":"system"}],"model":"models/m"})");

  request.messages.clear();
  // Gemini gets the model without its "models/" prefix, which the compatible body above keeps. The
  // float 0.7F appears as 0.699999988079071 because it is widened to a double before it is
  // printed.
  request.tools = {{.name = "fs.read"}};
  request.temperature = 0.7F;
  request.max_tokens = 5;
  request.reasoning_effort = core::ReasoningEffort::XHigh;
  EXPECT_EQ(must(body_of(request, ProviderKind::Gemini)),
            R"({"max_tokens":5,"messages":[],"model":"m","reasoning_effort":"xhigh",)"
            R"("temperature":0.699999988079071,"tools":[{"function":{"description":"","name":"fs_read",)"
            R"("parameters":{"additionalProperties":true,"type":"object"}},"type":"function"}]})");
}

TEST(ChatRequest, WritesAttachmentsAndToolHistory) {
  auto user = ModelMessage::user("");
  user.images = {{"image/png", "AAA"}};
  user.media = {{MediaKind::Audio, "audio/mpeg", "BBB"}, {MediaKind::Audio, "audio/x-wav", "CCC"}};
  // Only thought_signature may survive from this object, and only in a Gemini body; "other" has to
  // vanish.
  const auto signature = parse_json(R"({"google":{"thought_signature":"sig","other":1}})");
  const core::ModelRequest request{
      .messages = {
          user,
          ModelMessage::assistant("", {{"id", "x.y", parse_json(R"({"b":1,"a":2})"), signature}, {"", "z"}}),
          ModelMessage::tool("id", "done")}};

  // Arguments travel as a JSON string with sorted keys. The second call has neither an ID nor
  // arguments, so it gets "call_1" and "null".
  EXPECT_EQ(parse_json(must(body_of(request)))["messages"], parse_json(R"([
    {"role":"user","content":[{"type":"text","text":""},
      {"type":"image_url","image_url":{"url":"data:image/png;base64,AAA"}},
      {"type":"input_audio","input_audio":{"data":"BBB","format":"mp3"}},
      {"type":"input_audio","input_audio":{"data":"CCC","format":"wav"}}]},
    {"role":"assistant","content":"","tool_calls":[
      {"id":"id","type":"function","function":{"name":"x_y","arguments":"{\"a\":2,\"b\":1}"}},
      {"id":"call_1","type":"function","function":{"name":"z","arguments":"null"}}]},
    {"role":"tool","content":"done","tool_call_id":"id"}])"));

  const auto gemini = parse_json(must(body_of(request, ProviderKind::Gemini)));
  EXPECT_EQ(gemini["messages"].at(1)["tool_calls"].at(0)["extra_content"].dump(),
            R"({"google":{"thought_signature":"sig"}})");
}

TEST(ChatRequest, RefusesMediaThatCannotBeSent) {
  const struct {
    core::Role role;
    core::MediaPart part;
    ProviderKind kind;
    const char* error;
  } cases[] = {
      {core::Role::Tool,
       {MediaKind::Video},
       ProviderKind::Compatible,
       "Audio and video inputs must belong to a user message."},
      {core::Role::User,
       {MediaKind::Video},
       ProviderKind::Anthropic,
       "Video attachments are unsupported by this connection."},
      {core::Role::User,
       {MediaKind::Audio, "audio/mp3"},
       ProviderKind::Anthropic,
       "The Anthropic connection does not accept audio attachments."},
      {core::Role::User,
       {MediaKind::Audio, "audio/MP3"},
       ProviderKind::Gemini,
       "Audio inputs must be MP3 or WAV."},
  };
  for (const auto& [role, part, kind, error] : cases) {
    EXPECT_EQ(error_of(body_of({.messages = {{.role = role, .media = {part}}}}, kind)), error);
  }
}

TEST(ToolNameMap, GivesEveryToolADistinctSafeNameThatMapsBack) {
  // With 62 characters, stem + "xx" fills 64 exactly. The second long name collides after the cut,
  // so two characters make way for "_2" and the length stays 64. Each non-ASCII character becomes
  // one underscore, however many bytes it has, and a repeated "fs.read" keeps its first name
  // instead of taking a new number.
  const std::string stem(62, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"fs.read", "fs_read"},         {"fs_read", "fs_read_2"}, {"fs read", "fs_read_3"},
      {"fs.read", "fs_read"},         {"né-😀", "n_-_"},        {stem + "xx.one", stem + "xx"},
      {stem + "xx.two", stem + "_2"},
  };
  std::vector<core::ToolSpec> tools;
  for (const auto& [name, wire] : cases) tools.push_back({.name = name});
  const ToolNameMap names(tools);

  for (const auto& [name, wire] : cases) {
    EXPECT_EQ(names.wire_tool_name(name), wire);
    EXPECT_EQ(names.tool_name_from_wire(wire), name);
  }
  // A name that the map never gave out comes back unchanged.
  EXPECT_EQ(names.tool_name_from_wire("made.up"), "made.up");
}

}  // namespace
}  // namespace tavix::model_openai
