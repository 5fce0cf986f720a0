#include "compatible/stream.h"

#include <algorithm>
#include <map>
#include <utility>

#include <tavix/base/line_splitter.h>
#include <tavix/base/text.h>
#include <tavix/json/reader.h>

#include "compatible/reply.h"

namespace tavix::model_openai {
namespace {

// For one line, and for a body without events: as much as a plain reply may have.
constexpr std::size_t max_unparsed_size = std::size_t{64} << 20;

// The tool calls of a stream, pieced together from their fragments.
class StreamedToolCalls {
 public:
  void merge(const json::Value& fragment) {
    const auto id = fragment["id"].as_string().value_or("");
    const auto index = fragment["index"].as_unsigned();
    current_ = index ? *index : index_for(id);
    auto& call = calls_[current_];
    if (index || call.id != id) call.id += id;
    call.name += fragment["function"]["name"].as_string().value_or("");
    call.arguments += fragment["function"]["arguments"].as_string().value_or("");
    if (fragment["extra_content"].is_object()) call.extra_content = fragment["extra_content"];
  }

  const std::map<std::uint64_t, WireToolCall>& by_index() const { return calls_; }

 private:
  // Some providers send no index. Then a new id opens the next call, and no id continues the current one.
  std::uint64_t index_for(std::string_view id) const {
    if (id.empty() || calls_.empty()) return current_;
    const auto known = std::ranges::find_if(calls_, [&](const auto& entry) { return entry.second.id == id; });
    return known != calls_.end() ? known->first : calls_.rbegin()->first + 1;
  }

  std::map<std::uint64_t, WireToolCall> calls_;
  std::uint64_t current_ = 0;
};

std::string error_text(const json::Value& error) {
  const auto& message = error.is_object() ? error["message"] : error;
  return message.is_string() ? message.string_or() : error.dump();
}

// What the stream uses of one event. Nearly every event is a piece of text, so the rest of it is checked
// and passed over rather than built: an id, the model's name, log probabilities.
struct ChatEvent {
  json::Value error;  // null when there is none
  json::Value usage;
  // Of the first choice.
  json::Value content;
  json::Value finish_reason;
  std::vector<json::Value> tool_call_fragments;
};

// Calls back for each member of an object; a value of any other kind holds none.
Result<> each_member(json::Reader& reader, FunctionRef<Result<>(std::string_view key)> read_member) {
  if (TRY(reader.peek()) != json::Kind::Object) return reader.skip();
  return reader.each_member(read_member);
}

Result<> read_delta(json::Reader& reader, ChatEvent& event) {
  return each_member(reader, [&](std::string_view key) -> Result<> {
    if (key == "content") {
      event.content = TRY(reader.take());
    } else if (key == "tool_calls") {
      event.tool_call_fragments.clear();
      if (TRY(reader.peek()) != json::Kind::Array) return reader.skip();
      return reader.each_element([&]() -> Result<> {
        event.tool_call_fragments.push_back(TRY(reader.take()));
        return {};
      });
    } else {
      return reader.skip();
    }
    return {};
  });
}

Result<> read_first_choice(json::Reader& reader, ChatEvent& event) {
  return each_member(reader, [&](std::string_view key) -> Result<> {
    if (key == "delta") {
      event.content = nullptr;
      event.tool_call_fragments.clear();
      return read_delta(reader, event);
    }
    if (key == "finish_reason") {
      event.finish_reason = TRY(reader.take());
      return {};
    }
    return reader.skip();
  });
}

// As a tree would read it: of a repeated key the last stands, and what is not there is null.
Result<ChatEvent> read_event(std::string_view data) {
  ChatEvent event;
  TRY(json::with_reader(data, [&](json::Reader& reader) {
    return each_member(reader, [&](std::string_view key) -> Result<> {
      if (key == "error") {
        event.error = TRY(reader.take());
      } else if (key == "usage") {
        event.usage = TRY(reader.take());
      } else if (key == "choices") {
        event.content = event.finish_reason = nullptr;
        event.tool_call_fragments.clear();
        if (TRY(reader.peek()) != json::Kind::Array) return reader.skip();
        bool first = true;
        return reader.each_element(
            [&] { return std::exchange(first, false) ? read_first_choice(reader, event) : reader.skip(); });
      } else {
        return reader.skip();
      }
      return {};
    });
  }));
  return event;
}

// What the lines read so far amount to.
class ChatStream {
 public:
  enum class LineEnd { LineBreak, EndOfBody };

  Result<> add_line(std::string_view line, LineEnd end, core::TextCallback on_text) {
    const auto field = text::strip_prefix(text::trim(line), "data:");
    if (!field) return add_unread_line(line);
    // Where an event reads, the reader has checked its strings, and JSON holds no other bytes beyond ASCII.
    // So a line is checked for UTF-8 only where nothing else has checked it.
    const auto data = text::trim(*field);
    if (data == "[DONE]") {
      done_ = true;
      return add_unread_line(line);
    }
    auto event = read_event(data);
    if (event) return add_event(*event, line, on_text);
    TRY(add_unread_line(line));
    if (end == LineEnd::EndOfBody) {
      // Where closing the connection ends the body, this is the only sign that the transfer broke.
      return fail("stream ended in the middle of an event");
    }
    return {};
  }

  std::size_t unparsed_size() const { return event_seen_ ? 0 : lines_before_first_event_.size(); }
  bool finished() const { return done_ || response_.finish_reason; }

  Result<core::ModelResponse> take_response(const Dialect& dialect) && {
    if (!event_seen_) {
      const auto body = text::trim(lines_before_first_event_);
      if (body.empty()) return fail("stream produced no events");
      return parse_chat_completion(body, dialect);
    }
    for (const auto& [index, call] : tool_calls_.by_index()) {
      response_.tool_calls.push_back(dialect.tool_call_from_wire(call, index));
    }
    return std::move(response_);
  }

 private:
  Result<> add_unread_line(std::string_view line) {
    if (!text::is_valid_utf8(line)) return fail("stream did not contain valid UTF-8");
    if (!event_seen_) lines_before_first_event_.append(line).push_back('\n');
    return {};
  }

  Result<> add_event(const ChatEvent& event, std::string_view line, core::TextCallback on_text) {
    if (!event_seen_) lines_before_first_event_.append(line).push_back('\n');
    event_seen_ = true;
    if (!event.error.is_null()) return fail(error_text(event.error));

    if (const auto& usage = event.usage; usage.is_object()) {
      response_.usage = {.input_tokens = usage["prompt_tokens"].as_unsigned().value_or(0),
                         .output_tokens = usage["completion_tokens"].as_unsigned().value_or(0)};
    }
    for (const auto& fragment : event.tool_call_fragments) tool_calls_.merge(fragment);
    // Some servers write "" where others write null. Stopping there would cut the answer after one piece.
    if (auto reason = event.finish_reason.string_or(); !reason.empty()) {
      response_.finish_reason = std::move(reason);
    }
    if (const auto piece = event.content.as_string().value_or(""); !piece.empty()) {
      response_.content += piece;
      on_text(piece);
    }
    return {};
  }

  core::ModelResponse response_;
  StreamedToolCalls tool_calls_;
  std::string lines_before_first_event_;
  bool event_seen_ = false;
  bool done_ = false;
};

}  // namespace

Result<core::ModelResponse> read_chat_stream(ReadChunk read_chunk, const Dialect& dialect,
                                             core::TextCallback on_text) {
  ChatStream stream;
  LineSplitter lines;
  while (!stream.finished()) {
    if (const auto line = lines.next_line()) {
      TRY(stream.add_line(*line, ChatStream::LineEnd::LineBreak, on_text));
    } else if (stream.unparsed_size() + lines.pending() > max_unparsed_size) {
      return fail("stream holds more than {} bytes outside any complete event", max_unparsed_size);
    } else if (const auto chunk = TRY(read_chunk()); !chunk.empty()) {
      lines.feed(chunk);
    } else {
      TRY(stream.add_line(lines.take_rest(), ChatStream::LineEnd::EndOfBody, on_text));
      break;
    }
  }
  return std::move(stream).take_response(dialect);
}

}  // namespace tavix::model_openai
