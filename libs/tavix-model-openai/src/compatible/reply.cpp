/*
 * Parses a complete Chat Completions reply into records and moves their contents into a
 * ModelResponse. The structs follow the nesting of the JSON, and each one's `fields` ties its keys
 * to its members for json::read. Tool calls go on through the Dialect, which restores their names
 * and parses their arguments.
 */
#include "compatible/reply.h"

#include <tavix/json/record.h>

namespace tavix::model_openai {
namespace {

struct FunctionCall {
  std::string name;
  // JSON text inside a string; it stays unparsed until the Dialect reads it.
  std::string arguments;

  static constexpr auto fields = json::fields("name", &FunctionCall::name,  //
                                              "arguments", &FunctionCall::arguments);
};

struct ResponseToolCall {
  // A missing id becomes an empty string below, for which the Dialect makes up one from the
  // position.
  std::optional<std::string> id;
  FunctionCall function;
  json::Value extra_content;

  static constexpr auto fields =
      json::fields("id", &ResponseToolCall::id,              //
                   "function", &ResponseToolCall::function,  //
                   "extra_content", json::defaulted(&ResponseToolCall::extra_content));
};

struct ResponseMessage {
  // Optional because a reply that only calls tools may have null here.
  std::optional<std::string> content;
  std::vector<ResponseToolCall> tool_calls;

  static constexpr auto fields = json::fields("content", &ResponseMessage::content,  //
                                              "tool_calls", json::defaulted(&ResponseMessage::tool_calls));
};

struct Choice {
  ResponseMessage message;
  std::optional<std::string> finish_reason;

  static constexpr auto fields = json::fields("message", &Choice::message,  //
                                              "finish_reason", &Choice::finish_reason);
};

struct Usage {
  std::uint64_t prompt_tokens = 0;
  std::uint64_t completion_tokens = 0;

  static constexpr auto fields = json::fields("prompt_tokens", &Usage::prompt_tokens,  //
                                              "completion_tokens", &Usage::completion_tokens);
};

struct ChatCompletionResponse {
  std::vector<Choice> choices;
  // Without it the response keeps its default usage.
  std::optional<Usage> usage;

  static constexpr auto fields = json::fields("choices", &ChatCompletionResponse::choices,  //
                                              "usage", &ChatCompletionResponse::usage);
};

}  // namespace

Result<core::ModelResponse> parse_chat_completion(std::string_view body, const Dialect& dialect) {
  auto reply = TRY(json::read<ChatCompletionResponse>(body).context("invalid response JSON: "));
  // Must come before front(), which is undefined on an empty vector.
  if (reply.choices.empty()) return fail("provider returned no choices");
  // Binds references into `reply`, not copies, so the moves below empty the parsed records.
  auto& [message, finish_reason] = reply.choices.front();

  core::ModelResponse response;
  response.content = std::move(message.content).value_or("");
  response.finish_reason = std::move(finish_reason);
  if (reply.usage) {
    response.usage = {.input_tokens = reply.usage->prompt_tokens,
                      .output_tokens = reply.usage->completion_tokens};
  }
  for (auto& call : message.tool_calls) {
    const WireToolCall wire{.id = call.id.value_or(""),
                            .name = std::move(call.function.name),
                            .arguments = std::move(call.function.arguments),
                            .extra_content = std::move(call.extra_content)};
    // The size before the push is the position of this call: 0 for the first, 1 for the second.
    response.tool_calls.push_back(dialect.tool_call_from_wire(wire, response.tool_calls.size()));
  }
  return response;
}

}  // namespace tavix::model_openai
