#include "compatible/stream.h"

#include <algorithm>
#include <map>
#include <stop_token>
#include <utility>

#include <tavix/base/line_splitter.h>
#include <tavix/base/text.h>

#include "compatible/reply.h"
#include "compatible/stream_event.h"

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
    if (const auto plain = read_plain_event(data)) {
      note_event(line);
      add_piece(plain->finish_reason, plain->content, on_text);
      return {};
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

  void note_event(std::string_view line) {
    if (!event_seen_) lines_before_first_event_.append(line).push_back('\n');
    event_seen_ = true;
  }

  Result<> add_event(const ChatEvent& event, std::string_view line, core::TextCallback on_text) {
    note_event(line);
    if (!event.error.is_null()) return fail(error_text(event.error));

    if (const auto& usage = event.usage; usage.is_object()) {
      response_.usage = {.input_tokens = usage["prompt_tokens"].as_unsigned().value_or(0),
                         .output_tokens = usage["completion_tokens"].as_unsigned().value_or(0)};
    }
    for (const auto& fragment : event.tool_call_fragments) tool_calls_.merge(fragment);
    add_piece(event.finish_reason.as_string().value_or(""), event.content.as_string().value_or(""), on_text);
    return {};
  }

  void add_piece(std::string_view finish_reason, std::string_view piece, core::TextCallback on_text) {
    // Some servers write "" where others write null. Stopping there would cut the answer after one piece.
    if (!finish_reason.empty()) response_.finish_reason = std::string(finish_reason);
    if (!piece.empty()) {
      response_.content += piece;
      on_text(piece);
    }
  }

  core::ModelResponse response_;
  StreamedToolCalls tool_calls_;
  std::string lines_before_first_event_;
  bool event_seen_ = false;
  bool done_ = false;
};

// The lines of a stream, read so far.
class StreamLines {
 public:
  explicit StreamLines(std::stop_token stop) : stop_(std::move(stop)) {}

  // Takes every whole line read so far, as far as the stream's end; true once it has ended. A stop ends it
  // between two lines: a long reply may have been read long before its pieces are all handed on.
  Result<bool> take(core::TextCallback on_text) {
    while (!ended_ && !stream_.finished()) {
      if (stop_.stop_requested()) return fail("{}", stopped_reply);
      const auto line = lines_.next_line();
      if (!line) {
        if (stream_.unparsed_size() + lines_.pending() > max_unparsed_size)
          return fail("stream holds more than {} bytes outside any complete event", max_unparsed_size);
        return false;
      }
      TRY(stream_.add_line(*line, ChatStream::LineEnd::LineBreak, on_text));
    }
    return true;
  }

  // Reads the next chunk; at the end of the body it takes what stands after the last line break.
  Result<> read(ReadChunk read_chunk, core::TextCallback on_text) {
    const auto chunk = TRY(read_chunk());
    if (chunk.empty()) {
      ended_ = true;
      return stream_.add_line(lines_.take_rest(), ChatStream::LineEnd::EndOfBody, on_text);
    }
    lines_.feed(chunk);
    return {};
  }

  Result<core::ModelResponse> take_response(const Dialect& dialect) && {
    return std::move(stream_).take_response(dialect);
  }

 private:
  std::stop_token stop_;
  ChatStream stream_;
  LineSplitter lines_;
  bool ended_ = false;
};

}  // namespace

Result<core::ModelResponse> read_chat_stream(ReadChunk read_chunk, const Dialect& dialect,
                                             core::TextCallback on_text, std::stop_token stop) {
  StreamLines lines(std::move(stop));
  while (!TRY(lines.take(on_text))) TRY(lines.read(read_chunk, on_text));
  return std::move(lines).take_response(dialect);
}

}  // namespace tavix::model_openai
