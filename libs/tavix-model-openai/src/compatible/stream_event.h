// How one event of a Chat Completions stream is read, for the stream's reader: the reader that has the last
// word and its fast path. Pure functions, safe on any thread.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <tavix/base/result.h>
#include <tavix/json/value.h>

namespace tavix::model_openai {

// What a Chat Completions stream uses of one event: of a repeated key the last stands, and what is not there
// is null. The rest of the event (an id, the model's name, log probabilities) is checked and passed over.
struct ChatEvent {
  json::Value error;
  json::Value usage;
  // Of the first choice.
  json::Value content;
  json::Value finish_reason;
  std::vector<json::Value> tool_call_fragments;
};

// The reader: every event is read here, but where read_plain_event answers. It fails on any text that is not
// one well-formed JSON value, and has the last word on what an event says.
Result<ChatEvent> read_event(std::string_view data);

// The answer of read_plain_event: the texts of the first choice, parts of the event's own text. A text that
// is null or not there is an empty view without data (`content.data() == nullptr`).
struct PlainEvent {
  std::string_view content;
  std::string_view finish_reason;
};

// The fast path. Nearly every event is a piece of text of the first choice, so this reads such an event in
// one pass and builds nothing.
//
// It takes an event only when all of this holds, and declines any other:
//  - the text is one JSON object and nothing else but white space;
//  - every string in it, keys included, has no escape or control character and is valid UTF-8, and every
//    number is an integer or a decimal fraction of at most 18 characters without an exponent;
//  - it nests at most 64 deep;
//  - its "error" and "usage", where there, are null;
//  - "choices", "delta", "content" and "finish_reason" each stand at most once where they are read, "delta"
//    has no "tool_calls", and "content" and "finish_reason" are strings or null.
// For every event that it takes, read_event reads the same text without failing, and its answer is this one:
// no error, no usage, no tool calls, and the same content and finish reason (null where these are null).
// The fuzz target stream-event holds the two to that.
std::optional<PlainEvent> read_plain_event(std::string_view data);

}  // namespace tavix::model_openai
