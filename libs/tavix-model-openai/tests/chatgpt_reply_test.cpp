/*
 * Tests the path of a ChatGPT reply from bytes to result without a network. read_responses_stream
 * joins chunks into events, passes text deltas to a callback and returns the completed response;
 * parse_completed_response then turns that into a core::ModelResponse. Failures go through
 * chatgpt_error_message, and the model catalog has a parser of its own. Stream and reply share one
 * rule that the tests press on: a reply that is cut short or malformed fails as a whole, so none
 * of its tool calls can run.
 */
#include <tavix/testing/testing.h>

#include "chatgpt/catalog.h"
#include "chatgpt/reply.h"
#include "chatgpt/stream.h"
#include "chunked.h"

namespace tavix::model_openai {
namespace {

using core::ReasoningEffort;
using test::error_of;
using test::must;
using test::parse_json;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::Optional;

// Parses against a table with the single tool "a", whose wire name is a_af63dc4c8601ec8c.
Result<core::ModelResponse> parse_reply(std::string_view completed) {
  return parse_completed_response(parse_json(completed), must(WireNameTable::of({.tools = {{.name = "a"}}})));
}

TEST(ChatGptStream, GivesTheSameResultHoweverItIsCut) {
  // Mixes what a server-sent event stream may contain: CRLF and LF, a spare blank line, "data:"
  // with and without a space, and one event spread over two data lines. The last event has no
  // blank line after it, so the end of the body must close it.
  const std::string_view body =
      "event: response.created\r\ndata: {\"type\":\"response.created\"}\r\n\r\n\r\n"
      "data:{\"type\":\"response.output_text.delta\",\r\ndata:  \"delta\":\"Grü\"}\r\n\r\n"
      "data: {\"type\":\"response.output_text.delta\",\"delta\":\"\"}\n\n"
      "data: {\"item_id\":\"i\",\"type\":\"response.refusal.delta\",\"logprobs\":[{}],\"delta\":\"no "
      "😀\"}\n\n"
      "data: {\"type\":\"response.completed\",\"response\":{\"status\":\"completed\"}}";
  // One byte at a time splits line ends and the characters "ü" and "😀" between chunks; the pieces
  // must still be whole. The empty delta must not reach the callback in either case.
  for (const std::size_t size : {body.size(), std::size_t{1}}) {
    TextRecorder text;
    EXPECT_EQ(must(read_responses_stream(Chunked{body, size}, {}, text)).dump(), R"({"status":"completed"})");
    EXPECT_THAT(text.pieces, ElementsAre("Grü", "no 😀"));
  }
}

TEST(ChatGptStream, StopsBeforeTheNextPieceOfAReplyAlreadyRead) {
  std::vector<std::string> texts;
  for (int piece = 0; piece < 5'000; ++piece)
    texts.push_back(fmt::format(R"({{"type":"response.output_text.delta","delta":"w{} "}})", piece));
  texts.emplace_back(R"({"type":"response.completed","response":{"status":"completed"}})");
  const auto body = events(texts);
  // With the whole body in one chunk there is no further read at which to notice the stop, so the
  // token must be checked between events as well. The callback asks for the stop at "w0 ", and "w1
  // " must not follow.
  for (const std::size_t size : {body.size(), std::size_t{100}}) {
    std::stop_source stop;
    std::vector<std::string> pieces;
    const auto reply = read_responses_stream(
        Chunked{body, size}, {},
        [&](std::string_view piece) {
          pieces.emplace_back(piece);
          stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(error_of(reply), "The ChatGPT stream was interrupted. No tools were executed.") << size;
    EXPECT_THAT(pieces, ElementsAre("w0 ")) << size;
  }
}

TEST(ChatGptStream, FailsUnlessTheResponseCompletes) {
  // Two such lines without a blank line between them belong to one event. Each holds 8 MiB of
  // data, so it is their sum that breaks the limit.
  const auto half_the_limit = "data: " + std::string(std::size_t{8} << 20, 'x');
  // Neither an unknown event nor "[DONE]" counts as completion. Invalid UTF-8 is reported as an
  // interruption, both in a line that no blank line has closed and inside a delta.
  const std::pair<std::string, std::string> cases[] = {
      {events({R"({"type":"other"})"}), "The ChatGPT stream ended without response.completed."},
      {events({"[DONE]"}), "The ChatGPT stream ended without response.completed."},
      {"data: \xff\n", "The ChatGPT stream was interrupted. No tools were executed."},
      {"data: {\"type\":\"response.output_text.delta\",\"delta\":\"\xff\"}\n\n",
       "The ChatGPT stream was interrupted. No tools were executed."},
      {half_the_limit + "\n" + half_the_limit + "\n", "ChatGPT returned an oversized stream event."},
      {events({"{"}), "ChatGPT returned an invalid stream event."},
      {events({"{}"}), "ChatGPT returned an event without a type."},
      {events({R"({"type":"response.output_text.delta"})"}), "ChatGPT returned an invalid text delta."},
      {events({R"({"type":"response.completed","response":{"status":"incomplete"}})"}),
       "ChatGPT returned an invalid completion status."},
      {events({R"({"type":"response.incomplete"})"}),
       "ChatGPT returned an incomplete response. No tools were executed."},
      {events({R"({"type":"response.failed","response":{"error":{"code":"boom"}}})"}),
       "The ChatGPT request failed. (boom, request r1)"},
      {events({R"({"type":"error","code":"boom"})"}), "The ChatGPT request failed. (boom, request r1)"},
  };
  for (const auto& [body, error] : cases) {
    // The request ID in the context shows up only where the provider itself reported a failure, as
    // in the two "boom" cases.
    EXPECT_EQ(error_of(read_responses_stream(Chunked{body}, {.request_id = "r1"}, TextRecorder{})), error);
  }
}

TEST(ChatGptStream, StopsReadingALineThatNeverEnds) {
  // This source never sends a line end and never finishes, so the limit must apply to an
  // unfinished line too, or the call would not return.
  const std::string chunk(std::size_t{1} << 20, 'x');
  const auto endless = [&] { return Result<std::string>(chunk); };
  EXPECT_EQ(error_of(read_responses_stream(endless, {}, TextRecorder{})),
            "ChatGPT returned an oversized stream event.");
}

TEST(ChatGptReply, JoinsTheTextAndMapsToolNamesBack) {
  // Text and refusal parts are joined in order, "yes, " and "no" to "yes, no". The reasoning item
  // adds nothing to the result, a null namespace is accepted, and the argument string "[]" is
  // parsed into an array.
  EXPECT_EQ(must(parse_reply(R"({"usage":{"input_tokens":3,"output_tokens":4},"output":[
    {"type":"reasoning"},
    {"type":"message","content":[{"type":"output_text","text":"yes, "},{"type":"refusal","refusal":"no"}]},
    {"type":"function_call","namespace":null,"call_id":"c","name":"a_af63dc4c8601ec8c","arguments":"[]"}]})")),
            (core::ModelResponse{{{3, 4}}, "yes, no", {{"c", "a", json::Array{}}}, "tool_calls"}));
  // Null usage means that none is known and is no error. Without a tool call the finish reason is
  // "stop".
  EXPECT_EQ(must(parse_reply(R"({"usage":null,"output":[]})")),
            (core::ModelResponse{.finish_reason = "stop"}));
}

TEST(ChatGptReply, FailsWholeOnAnythingDoubtful) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"type":"web_search_call"})", "an unsupported output item."},
      {R"({"type":"message"})", "an invalid assistant message."},
      {R"({"type":"message","content":[{"type":"audio"}]})", "unsupported message content."},
      {R"({"type":"message","content":[{"type":"refusal","text":"x"}]})", "invalid message content."},
      {R"({"type":"function_call","namespace":"theirs"})", "a tool from an unknown namespace."},
      {R"({"type":"function_call","call_id":"d","name":"a","arguments":""})", "an incomplete tool call."},
      {R"({"type":"function_call","call_id":"c"})", "a duplicate tool call ID."},
      {R"({"type":"function_call","call_id":"d","name":"a","arguments":"{"})",
       "invalid tool arguments. No tools were executed."},
  };
  // Each faulty item follows this valid call, so the tests show that one bad item discards the
  // good call before it. It also supplies the ID "c" for the duplicate case, which has no name or
  // arguments and so shows that the ID is compared before those are required.
  const std::string sound_call = R"({"type":"function_call","call_id":"c","name":"a","arguments":"{}"})";
  for (const auto& [item, error] : cases) {
    EXPECT_EQ(error_of(parse_reply(fmt::format(R"({{"output":[{},{}]}})", sound_call, item))),
              "ChatGPT returned " + error);
  }
  EXPECT_EQ(error_of(parse_reply("{}")), "ChatGPT completed without an output array.");
  // Token counts must be written as integers; 3.0 is refused although its value is whole.
  EXPECT_EQ(error_of(parse_reply(R"({"output":[],"usage":{"input_tokens":3.0,"output_tokens":4}})")),
            "ChatGPT returned invalid token usage.");
}

TEST(ChatGptErrors, ShowASentenceAndOnlyHarmlessDetails) {
  const struct {
    const char* body;
    FailureContext context;
    const char* message;
  } cases[] = {
      {R"({"error":{"code":"rate_limit_exceeded","param":"input[0].x","message":"secret"}})",
       {429, "req_1"},
       "ChatGPT is rate limiting this connection. Try again later. "
       "(HTTP 429, rate_limit_exceeded, parameter input[0].x, request req_1)"},
      {"null",
       {503, std::string(129, 'r')},
       "ChatGPT is temporarily unavailable. Try again later. (HTTP 503)"},
      {R"({"detail":"secret"})",
       {403},
       "ChatGPT denied this request because of account, region, or permission restrictions. "
       "(HTTP 403, admission detail)"},
      {R"({"code":"subscription_sharing_usage_limit_exceeded"})",
       {429, "", "https://usage.test"},
       "ChatGPT plan usage limit reached. Manage usage at https://usage.test. "
       "(HTTP 429, subscription_sharing_usage_limit_exceeded)"},
      {R"({"code":"chatpass_v2_scope_not_authorized"})",
       {},
       "The ChatGPT account or its plan permission was not accepted. (chatpass_v2_scope_not_authorized)"},
      {R"({"code":"two words"})", {}, "The ChatGPT request failed."},
  };
  for (const auto& [body, context, message] : cases)
    EXPECT_EQ(chatgpt_error_message(parse_json(body), context), message);
}

TEST(ChatGptCatalog, KeepsEachListedModelOnce) {
  EXPECT_THAT(
      must(parse_chatgpt_catalog(R"({"models":[
    {"slug":"a","display_name":"Hidden","visibility":"List"},
    {"slug":"a","display_name":"A","visibility":"list",
     "supported_reasoning_efforts":["low",{"effort":"high"},{"max":1},"extreme",3]},
    {"slug":"a","display_name":"Again","visibility":"list"},
    {"slug":" ","display_name":"Blank","visibility":"list"},
    {"slug":"b","display_name":" ","visibility":"list","supported_reasoning_levels":null},
    {"slug":"c","display_name":"C","visibility":"list","supported_reasoning_levels":[]},
    {"slug":"d","display_name":"D"}]})")),
      ElementsAre(
          FieldsAre("a", "A",
                    Optional(ElementsAre(ReasoningEffort::Low, ReasoningEffort::High, ReasoningEffort::Max))),
          FieldsAre("b", "b", std::nullopt), FieldsAre("c", "C", Optional(IsEmpty()))));
}

TEST(ChatGptCatalog, FailsWholeOnAMalformedEntry) {
  // The second body lacks a display name, which is fatal, unlike the missing visibility of "d"
  // above. The third has both keys for reasoning levels, and that is refused even though one is
  // null and the other empty.
  for (const auto* body : {"{}", R"({"models":[{"slug":"a"}]})",
                           R"({"models":[{"slug":"a","display_name":"A",
                              "supported_reasoning_levels":null,"supported_reasoning_efforts":[]}]})"}) {
    EXPECT_EQ(error_of(parse_chatgpt_catalog(body)), "ChatGPT returned an invalid model catalog.");
  }
}

}  // namespace
}  // namespace tavix::model_openai
