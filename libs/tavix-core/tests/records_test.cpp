/*
 * Reads and writes records as JSON and compares the exact text, so a change to the stored form
 * fails here. The helper rewritten reads a text as one record type and gives back either what that
 * record writes or the error message, which lets one table hold good and bad input alike.
 * Checkpoints are also compared as values, to show that nothing is lost on the way back.
 */
#include <tavix/core/executor_hooks.h>
#include <tavix/core/memory.h>
#include <tavix/core/runtime_records.h>
#include <tavix/testing/testing.h>

namespace tavix::core {
namespace {

using test::must;
using testing::StartsWith;

// What the text is written back as, or why it does not read.
template <typename T>
std::string rewritten(std::string_view text) {
  const auto record = json::read<T>(text);
  return record ? json::write(*record) : record.error().message();
}

TEST(Records, ACheckpointKeepsItsStoredForm) {
  auto question = ModelMessage::user("look");
  question.images = {{"image/png", "AA=="}};
  question.media = {{MediaKind::Audio, "audio/wav", "AQ=="}, {MediaKind::Video, "video/mp4", "Ag=="}};
  // path is given before content, yet the stored text has content first: the written order of keys
  // does not follow the order of insertion.
  const ToolCall call{"c1", "write", json::Object{{"path", "a"}, {"content", "b"}}, json::Object{{"x", 1}}};
  // Stored as an array of two: the messages, then a list of tool calls. The last call sets only
  // its name, which shows that an unset id is written as "" and unset arguments as null, while
  // provider_metadata is left out.
  const Checkpoint checkpoint{{question, ModelMessage::assistant("", {call}), ModelMessage::tool("c1", "ok")},
                              {{.name = "read"}}};
  const std::string stored =
      R"([[{"role":"User","content":"look","images":[{"mime":"image/png","base64":"AA=="}],)"
      R"("media":[{"Audio":{"mime":"audio/wav","base64":"AQ=="}},{"Video":{"mime":"video/mp4","base64":"Ag=="}}]},)"
      R"({"role":"Assistant","content":"","tool_calls":[{"id":"c1","name":"write",)"
      R"("arguments":{"content":"b","path":"a"},"provider_metadata":{"x":1}}]},)"
      R"({"role":"Tool","content":"ok","tool_call_id":"c1"}],[{"id":"","name":"read","arguments":null}]])";

  // Empty lists and unset fields get no key at all, so the tool message has neither images nor
  // tool_calls.
  EXPECT_EQ(write_checkpoint(checkpoint.first, checkpoint.second), stored);
  EXPECT_TRUE(must(json::read<std::optional<Checkpoint>>(stored)) == checkpoint);
  // A stored null is a valid answer, an empty optional, and not a read error.
  EXPECT_FALSE(must(json::read<std::optional<Checkpoint>>("null")));
}

TEST(Records, ReadersFillDefaultsAndNameWhatIsWrong) {
  // An object may hold unknown keys, such as max_tokens beside the real maxTokens, and they are
  // ignored. An array gives the fields in order and may stop early only where the rest have
  // defaults: ["User",""] reads, ["Assistant"] lacks its content. For a ToolCall, [] fails at
  // length 1 and not 0, because the missing id takes its default and name is the first field that
  // must be there. The maxTokens of 4294967296 is 2^32, one more than 32 unsigned bits hold.
  const struct {
    // A function pointer lets each row choose its record type by naming an instance of rewritten.
    std::string (*rewrite)(std::string_view);
    const char* text;
    const char* outcome;
  } cases[] = {
      {rewritten<ModelMessage>, R"({"content":"","name":1,"role":{"User":null},"tool_call_id":null})",
       R"({"role":"User","content":""})"},
      {rewritten<ModelMessage>, R"(["User",""])", R"({"role":"User","content":""})"},
      {rewritten<ModelMessage>, R"(["Assistant"])",
       "invalid length 1, expected struct ModelMessage with 6 elements"},
      {rewritten<ModelMessage>, R"({"role":"user"})",
       "unknown variant `user`, expected one of `System`, `User`, `Assistant`, `Tool`"},
      {rewritten<ModelMessage>, R"({"role":"User","content":"","tool_calls":null})", "invalid type: null"},
      {rewritten<ToolCall>, R"({"name":"n","arguments":"{}","provider_metadata":null})",
       R"({"id":"","name":"n","arguments":"{}"})"},
      {rewritten<ToolCall>, R"({"name":"n"})", "missing field `arguments`"},
      {rewritten<ToolCall>, "[]", "invalid length 1, expected struct ToolCall with 4 elements"},
      {rewritten<MediaPart>, R"({"Video":["m","b"]})", R"({"Video":{"mime":"m","base64":"b"}})"},
      {rewritten<MediaPart>, R"({"Video":["m"]})",
       "invalid length 1, expected struct variant MediaPart::Video with 2 elements"},
      {rewritten<MediaPart>, R"({"audio":["m","b"]})",
       "unknown variant `audio`, expected `Audio` or `Video`"},
      {rewritten<MediaPart>, R"({"Audio":["m","b"],"Video":["m","b"]})", "invalid value: map"},
      {rewritten<MediaPart>, "{}", "invalid value: map"},
      {rewritten<MediaPart>, R"("Video")", "invalid type: string"},
      {rewritten<PersistedAgentState>, R"({"history":[]})", R"({"snapshot":null,"history":[]})"},
      {rewritten<PersistedAgentState>, R"({"snapshot":null})", "missing field `history`"},
      {rewritten<AgentExecutionRequest>, R"({"model":"m","prompt":"p","temperature":1,"max_tokens":5})",
       R"({"model":"m","prompt":"p","systemPrompt":null,"temperature":1.0,"maxTokens":null})"},
      {rewritten<AgentExecutionRequest>, R"({"model":"m","prompt":"p","maxTokens":4294967296})",
       "invalid value"},
      {rewritten<AgentExecutionRequest>, R"(["m","p"])",
       "invalid length 2, expected struct AgentExecutionRequest with 5 elements"},
  };
  for (const auto& [rewrite, text, outcome] : cases) EXPECT_THAT(rewrite(text), StartsWith(outcome)) << text;
}

TEST(Records, StateAndMemoryFilesKeepTheirStoredForm) {
  const std::string id = R"("0b0e8f4c-1d2a-4c3b-9e5f-6a7b8c9d0e1f")";
  // The two times differ in form, one without a fraction and one with .250, and both must come
  // back as they were. The task_id in the history is plain text and need not be a UUID, unlike the
  // ids in the snapshot.
  const std::string state =
      R"({"snapshot":{"agents":[{"id":)" + id + R"(,"name":"a","status":"Idle"}],)" + R"("tasks":[{"id":)" +
      id + R"(,"agent_id":)" + id +
      R"(,"instruction":"go","status":"WaitingApproval",)"
      R"("created_at":"2025-01-31T08:15:30Z","updated_at":"2025-01-31T08:15:30.250Z"}]},)"
      R"("history":[{"task_id":"any","content":"done","tool_calls":2,"completed":true}]})";
  const std::string memory = R"({"records":[{"id":)" + id + R"(,"agent_id":)" + id +
                             R"(,"content":"c","metadata":null,"created_at":"2025-01-31T08:15:30Z"}]})";

  EXPECT_EQ(rewritten<PersistedAgentState>(state), state);
  EXPECT_EQ(rewritten<MemoryFile>(memory), memory);
  // A stored record may hold null metadata, as above, but one made by create starts with an empty
  // object.
  EXPECT_EQ(MemoryRecord::create({}, "c", {}).metadata.dump(), "{}");
}

}  // namespace
}  // namespace tavix::core
