/*
 * Checks how the body of a Chat Completions reply becomes one ModelResponse, read whole by
 * parse_chat_completion or in pieces by read_chat_stream. The dialect given to both carries the
 * tool names, so that wire names come back as registered ones. For streams, Chunked sets the size
 * of the reads and a callback takes the text, which lets a test compare the final result and the
 * pieces handed on separately. The tests build their own bodies and share no state.
 */
#include <tavix/base/text.h>
#include <tavix/testing/testing.h>

#include "chunked.h"
#include "compatible/reply.h"
#include "compatible/stream.h"

namespace tavix::model_openai {
namespace {

using test::error_of;
using test::must;
using test::parse_json;
using testing::ElementsAre;
using testing::StartsWith;

// Offers one tool, whose wire name is "fs_read": replies that call it must come back with
// "fs.read", and other names stay as they are. The map holds its own strings, so the local array
// may go.
Dialect dialect(ProviderKind kind = ProviderKind::Compatible) {
  const core::ToolSpec tools[] = {{.name = "fs.read"}};
  return {kind, ToolNameMap(tools)};
}

// For tests that look only at the result: the recorder, and the pieces in it, are dropped.
Result<core::ModelResponse> read_stream(std::string_view body) {
  return read_chat_stream(Chunked{body}, dialect(), TextRecorder{});
}

// The tool calls of a stream with one event for each fragment.
std::string streamed_calls(const std::vector<std::string>& fragments) {
  std::string body;
  for (const auto& fragment : fragments)
    body += events({R"({"choices":[{"delta":{"tool_calls":[)" + fragment + "]}}]}"});
  // None of these events gives a finish reason, and the read still has to succeed.
  return json::write(must(read_stream(body)).tool_calls);
}

TEST(ChatReply, ReadsToolCallsAndNamesThoseWithoutAnId) {
  // The prompt count is above 4,294,967,295, so it fails if it passes through 32 bits. The second
  // call has no id and arguments that are not JSON; the third has an empty id.
  const auto* body = R"({"usage":{"prompt_tokens":5000000000,"completion_tokens":2},"choices":[
    {"finish_reason":"tool_calls","message":{"content":null,"tool_calls":[
      {"id":"a","function":{"name":"fs_read","arguments":"{\"n\":1}"},
       "extra_content":{"google":{"thought_signature":"sig"},"other":1}},
      {"function":{"name":"unknown","arguments":"{oops"}},
      {"id":"","function":{"name":"fs_read","arguments":"{}"}}]}}]})";

  const auto reply = must(parse_chat_completion(body, dialect()));
  EXPECT_EQ(reply.content, "");
  EXPECT_EQ(reply.finish_reason, "tool_calls");
  EXPECT_EQ(reply.usage, (core::TokenUsage{5'000'000'000, 2}));
  // A missing id and an empty one are both replaced by the call's position, counted from 0:
  // "call_1" and "call_2". Arguments that do not parse are kept as text under "raw".
  EXPECT_EQ(json::to_value(reply.tool_calls), parse_json(R"([
    {"id":"a","name":"fs.read","arguments":{"n":1}},
    {"id":"call_1","name":"unknown","arguments":{"raw":"{oops"}},
    {"id":"call_2","name":"fs.read","arguments":{}}])"));

  // For Gemini the signature is kept beside the call, and "other" is left out. The comparison
  // above shows no metadata for the compatible kind.
  EXPECT_EQ(must(parse_chat_completion(body, dialect(ProviderKind::Gemini))).tool_calls[0].provider_metadata,
            parse_json(R"({"google":{"thought_signature":"sig"}})"));
}

TEST(ChatReply, SaysWhatIsWrongWithAMalformedOne) {
  // A plain reply is read more strictly than a stream: a repeated "message" is an error here,
  // while in a stream event the last of a repeated key stands.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `choices` at line 1"},
      {R"({"choices":[1]})", "invalid type: integer `1`, expected struct Choice"},
      {R"({"choices":[{"message":{"tool_calls":null}}]})", "invalid type: null, expected a sequence"},
      {R"({"choices":[{"message":{},"message":{}}]})", "duplicate field `message`"},
      {R"({"usage":{"prompt_tokens":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"choices":[]} x)", "trailing characters"},
  };
  for (const auto& [body, error] : cases) {
    EXPECT_THAT(error_of(parse_chat_completion(body, dialect())),
                StartsWith("invalid response JSON: " + error));
  }
  // An empty list is well-formed, so this error comes without the prefix about invalid JSON.
  EXPECT_EQ(error_of(parse_chat_completion(R"({"choices":[]})", dialect())), "provider returned no choices");
}

TEST(ChatStream, GivesTheSameResultHoweverItIsCut) {
  // Besides text this holds a comment line, an event that is not JSON, a "data:" without a space,
  // an empty finish reason and a null error. None of them may end or fail the stream. The "stop"
  // ends it, so the last event adds nothing.
  const std::string_view body =
      ": keep-alive\r\n\r\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"Grü\"},\"finish_reason\":\"\"}],\"error\":null}\r\n\r\n"
      "data: no JSON\r\n\r\n"
      "data:{\"choices\":[],\"usage\":{\"prompt_tokens\":3}}\r\n\r\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"ße 😀\"},\"finish_reason\":\"stop\"}]}\r\n\r\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"never read\"}}]}\r\n\r\n";
  // Reads of one byte cut inside "ü", inside the emoji and between "\r" and "\n".
  for (const std::size_t size : {body.size(), std::size_t{7}, std::size_t{1}}) {
    TextRecorder text;
    // The completion count that the usage event leaves out is 0.
    EXPECT_EQ(must(read_chat_stream(Chunked{body, size}, dialect(), text)),
              (core::ModelResponse{.usage = {{3, 0}}, .content = "Grüße 😀", .finish_reason = "stop"}));
    // The pieces follow the events and not the reads: even one byte at a time there are two.
    EXPECT_THAT(text.pieces, ElementsAre("Grü", "ße 😀"));
  }
}

// A long reply that is waiting when it is read goes through a second thread: small reads before it, and
// reads of any size after it, change nothing, nor does a failure at its end.
TEST(ChatStream, HandsOnALongReplyInOrderHoweverItIsCut) {
  std::vector<std::string> texts, pieces;
  for (int piece = 0; piece < 5'000; ++piece) {
    pieces.push_back(fmt::format("w{} ", piece));
    texts.push_back(R"({"choices":[{"delta":{"content":")" + pieces.back() + R"("}}]})");
  }
  const auto stream = events(texts);
  const auto content = text::join(pieces, "");
  // The JSON of one event takes 41 to 44 bytes, so a read of 100 bytes holds at most two whole
  // events, while the first size brings all 5,000 at once.
  for (const std::size_t size : {stream.size(), std::size_t{40'000}, std::size_t{100}}) {
    for (const bool finished : {true, false}) {
      const auto body = finished ? stream + events({R"({"choices":[{"finish_reason":"stop"}]})"})
                                 : stream + "data: {\"choices\":[{\"del";
      TextRecorder text;
      const auto reply = read_chat_stream(Chunked{body, size}, dialect(), text);
      // Checked for the broken stream too: the text before the failure is handed on in full, and
      // only then does the call fail.
      EXPECT_EQ(text.pieces, pieces) << size;
      if (finished) {
        EXPECT_EQ(must(reply).content, content);
      } else {
        EXPECT_EQ(error_of(reply), "stream ended in the middle of an event");
      }
    }
  }
}

// A long reply is often read whole long before its pieces are all handed on. A stop still ends it at
// once, on either thread, and no piece follows it.
TEST(ChatStream, StopsBeforeTheNextPieceOfAReplyAlreadyRead) {
  std::vector<std::string> texts;
  for (int piece = 0; piece < 5'000; ++piece)
    texts.push_back(fmt::format(R"({{"choices":[{{"delta":{{"content":"w{} "}}}}]}})", piece));
  // The body ends properly, so a reader that missed the stop would return a success.
  const auto body = events(texts) + events({R"({"choices":[{"finish_reason":"stop"}]})"});
  for (const std::size_t size : {body.size(), std::size_t{100}}) {
    std::stop_source stop;
    std::vector<std::string> pieces;
    const auto reply = read_chat_stream(
        Chunked{body, size}, dialect(),
        [&](std::string_view piece) {
          pieces.emplace_back(piece);
          // Requested inside the callback for "w0 ", so the stop is already set when "w1 " would
          // be next.
          stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(error_of(reply), "the request was stopped") << size;
    EXPECT_THAT(pieces, ElementsAre("w0 ")) << size;
  }
}

TEST(ChatStream, TakesFromAnEventOnlyWhatItsFirstChoiceSays) {
  // Each event ends the stream, or not, by its finish reason; then the text read so far is compared.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"id":"x","choices":[{"index":0,"delta":{"role":"assistant","content":"a\u00e9"},"logprobs":null}]})",
       "aé"},
      {R"({"choices":[{"delta":{"content":"no"}}],"choices":[{"delta":{"content":"yes"}}]})", "yes"},
      {R"({"choices":[{"delta":{"content":"no"},"delta":{}}]})", ""},
      {R"({"choices":[{"delta":{"content":"one"}},{"delta":{"content":"two"}}]})", "one"},
      {R"({"choices":{"delta":{"content":"no"}}})", ""},
      {R"({"choices":[{"delta":{"content":7,"extra":[{"deep":[1,{"a":null}]}]}}]})", ""},
      {R"(["choices"])", ""},
      {R"({"choices":[{"delta":{"content":"a\nb"},"finish_reason":null}],"usage":null,"n":-0.5})", "a\nb"},
      {R"({"choices":[{"delta":{"content":"no"}}],"n":1e999})", ""},
      {R"({"choices":[{"delta":{"content":"no"}}],"n":01})", ""},
      {R"({"choices":[{"delta":{"content":"no"}},]})", ""},
      {R"({"choices":[{"delta":{"content":"no"}}]} x)", ""},
      {R"({"choices":[{"delta":{"content":"no"}}],"deep":)" + std::string(130, '[') + std::string(130, ']') +
           "}",
       ""},
  };
  for (const auto& [event, content] : cases) {
    // Empty content means that the event gave no text: its first choice has none, or the event is
    // not accepted as JSON and is passed over. Either way the next event still ends the stream
    // with success.
    EXPECT_EQ(must(read_stream(events({event, R"({"choices":[{"finish_reason":"stop"}]})"}))).content,
              content)
        << event;
  }
  // The second choice is not even an object, and is ignored. A plain reply with such a choice
  // fails.
  EXPECT_EQ(
      must(read_stream(events({R"({"choices":[{"delta":{},"finish_reason":"length"},"x"]})"}))).finish_reason,
      "length");
}

TEST(ChatStream, ReadsAnEventLikeTheOneBeforeItAsAWhole) {
  // Each second event has the shape of the first around another text, or seems to.
  const auto around = [](std::string_view text, std::string_view finish = "null") {
    return fmt::format(
        R"({{"id":"x","choices":[{{"index":0,"delta":{{"content":"{}"}},"finish_reason":{}}}]}})", text,
        finish);
  };
  // Expected is the text after the first two events. An empty string stands for a stream that
  // fails as a whole, as the byte 0xFF makes it. A raw tab or a trailing "x" only costs the second
  // event, and the text that closes its own string adds a second "content", of which the last
  // stands: "ac".
  const std::pair<std::string, std::string> cases[] = {
      {around("b"), "ab"},
      {around(""), "a"},
      {around(R"(b\"c)"), R"(ab"c)"},
      {around(R"(b\u00e9)"), "abé"},
      {around("bé"), "abé"},
      {around("b\xff"), ""},
      {around(R"(b","content":"c)"), "ac"},
      {around("b\tc"), "a"},
      {around("b", R"("stop")"), "ab"},
      {around("b") + "x", "a"},
  };
  for (const auto& [second, content] : cases) {
    const auto reply = read_stream(events({around("a"), second, around("z"), around("", R"("stop")")}));
    if (content.empty()) {
      EXPECT_EQ(error_of(reply), "stream did not contain valid UTF-8") << second;
    } else {
      // A second event with "stop" ends the stream before "z" is read; after the others "z" must
      // still arrive, so an odd event does not spoil the next.
      EXPECT_EQ(must(reply).content, content + (second.contains(R"("stop")") ? "" : "z")) << second;
    }
  }
}

TEST(ChatStream, JoinsToolCallsByIndex) {
  // The result is ordered by index, not by arrival. "fs_" and "read" are joined before the name is
  // looked up, since neither half is a known wire name. "call_3" comes from the index 3, although
  // the call is second in the result, and missing arguments become an empty "raw".
  EXPECT_EQ(streamed_calls({R"({"index":3,"function":{"name":"other"}})",
                            R"({"index":0,"id":"a","function":{"name":"fs_","arguments":"{\"n\""}})",
                            R"({"index":0,"function":{"name":"read","arguments":":1}"}})"}),
            R"([{"id":"a","name":"fs.read","arguments":{"n":1}},)"
            R"({"id":"call_3","name":"other","arguments":{"raw":""}}])");
}

TEST(ChatStream, TellsToolCallsWithoutAnIndexApartByTheirIds) {
  // A new id starts a call, a fragment without one continues the latest call, and a repeated id
  // adds to its own: "[1", ",2" and "]" become [1,2].
  EXPECT_EQ(
      streamed_calls({R"({"id":"a","function":{"name":"one","arguments":"{}"}})",
                      R"({"id":"b","function":{"name":"two","arguments":"[1"}})",
                      R"({"function":{"arguments":",2"}})", R"({"id":"b","function":{"arguments":"]"}})"}),
      R"([{"id":"a","name":"one","arguments":{}},{"id":"b","name":"two","arguments":[1,2]}])");
}

TEST(ChatStream, ReadsABodyWithoutEventsAsAPlainReply) {
  // The line break inside the JSON must not matter: without events the whole body is parsed as one
  // reply. White space alone has an error of its own.
  EXPECT_EQ(must(read_stream("{\"choices\":\n[{\"message\":{\"content\":\"hi\"}}]}")).content, "hi");
  EXPECT_EQ(error_of(read_stream(" \n")), "stream produced no events");
  EXPECT_THAT(error_of(read_stream("data: [DONE]\n")), StartsWith("invalid response JSON: "));
}

TEST(ChatStream, NeverReportsAFailureAsSuccess) {
  // "Hel" has been read before each failure, and must not turn it into a partial success.
  const auto start = events({R"({"choices":[{"delta":{"content":"Hel"}}]})"});
  const std::pair<std::string, std::string> cases[] = {
      {events({R"({"error":{"message":"out of credit"}})"}), "out of credit"},
      {events({R"({"error":"overloaded","choices":[{"finish_reason":"error"}]})"}), "overloaded"},
      {events({R"({"error":{"code":7}})"}), R"({"code":7})"},
      {"data: {\"choices\":[{\"del", "stream ended in the middle of an event"},
      {"data: \xff\n", "stream did not contain valid UTF-8"},
  };
  // The error text is the message, the error itself if it is a string, or else its JSON. An error
  // also wins over a finish reason in the same event.
  for (const auto& [end, error] : cases) EXPECT_EQ(error_of(read_stream(start + end)), error);
}

TEST(ChatStream, GivesUpOnALineThatNeverEnds) {
  int megabytes = 0;
  const auto flood = [&]() -> Result<std::string> {
    // Gives 1 MiB without a line break for 99 calls, then an empty piece as the end, so that a
    // reader without a limit fails the test and does not hang.
    return std::string(++megabytes < 100 ? 1 << 20 : 0, 'x');
  };
  EXPECT_THAT(error_of(read_chat_stream(flood, dialect(), TextRecorder{})),
              StartsWith("stream holds more than"));
  // 64 MiB are accepted and the next piece goes over the limit. The count shows that reading stops
  // right there, not at the end of the body.
  EXPECT_EQ(megabytes, 65);
}

}  // namespace
}  // namespace tavix::model_openai
