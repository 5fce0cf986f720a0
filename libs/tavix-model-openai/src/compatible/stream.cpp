#include "compatible/stream.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include <tavix/base/line_splitter.h>
#include <tavix/base/text.h>
#include <tavix/json/reader.h>

#include "compatible/reply.h"
#include "text_relay.h"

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

// The inside of a JSON string that holds no quote, escape or control character, and is valid UTF-8: it is
// then its own text.
bool is_plain_string(std::string_view inside) {
  bool ascii = true;
  for (const char character : inside) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte == '"' || byte == '\\') return false;
    ascii = ascii && byte < 0x80;
  }
  return ascii || text::is_valid_utf8(inside);
}

// Nearly every event is a piece of text of the first choice, perhaps with a finish reason, in strings
// without escapes. This reads such an event in one pass and builds nothing; it gives up on any other event,
// and on any text that is not well-formed JSON, and leaves it to read_event, which has the last word on both.
struct PlainEvent {
  std::string_view content;
  std::string_view finish_reason;
};

class PlainEventScanner {
 public:
  explicit PlainEventScanner(std::string_view data) : data_(data) {}

  std::optional<PlainEvent> scan() && {
    const bool plain = object([&](std::string_view key) {
      if (key == "choices") return once(seen_choices_) && choices();
      // Where these hold anything, read_event takes them.
      if (key == "error" || key == "usage") return word("null");
      return skip(2);
    });
    skip_whitespace();
    if (!plain || position_ != data_.size()) return std::nullopt;
    return event_;
  }

 private:
  // Below the depth at which any reader refuses the text.
  static constexpr int max_depth = 64;

  bool choices() {
    bool first = true;
    return array([&] {
      if (!std::exchange(first, false)) return skip(3);
      return object([&](std::string_view key) {
        if (key == "delta") return once(seen_delta_) && delta();
        if (key == "finish_reason") return once(seen_finish_reason_) && text_or_null(event_.finish_reason);
        return skip(4);
      });
    });
  }

  bool delta() {
    return object([&](std::string_view key) {
      if (key == "content") return once(seen_content_) && text_or_null(event_.content);
      if (key == "tool_calls") return false;
      return skip(5);
    });
  }

  // Of a key given twice the last stands, which read_event sees to.
  static bool once(bool& seen) { return !std::exchange(seen, true); }

  bool text_or_null(std::string_view& text) {
    if (word("null")) return true;
    const auto found = string();
    if (found) text = *found;
    return found.has_value();
  }

  bool skip(int depth) {
    if (depth > max_depth || position_ == data_.size()) return false;
    switch (data_[position_]) {
      case '"': return string().has_value();
      case '{': return object([&](std::string_view) { return skip(depth + 1); });
      case '[': return array([&] { return skip(depth + 1); });
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  template <typename ReadMember>
  bool object(ReadMember read_member) {
    return items('{', '}', [&] {
      const auto key = string();
      skip_whitespace();
      if (!key || !consume(':')) return false;
      skip_whitespace();
      return read_member(*key);
    });
  }

  template <typename ReadElement>
  bool array(ReadElement read_element) {
    return items('[', ']', read_element);
  }

  // The comma-separated items between `opening` and `closing`.
  template <typename ReadItem>
  bool items(char opening, char closing, ReadItem read_item) {
    skip_whitespace();
    if (!consume(opening)) return false;
    skip_whitespace();
    if (consume(closing)) return true;
    while (true) {
      skip_whitespace();
      if (!read_item()) return false;
      skip_whitespace();
      if (consume(closing)) return true;
      if (!consume(',')) return false;
    }
  }

  // Without escapes and control characters, and valid UTF-8: then the string is its own text.
  std::optional<std::string_view> string() {
    if (!consume('"')) return std::nullopt;
    const auto start = position_;
    position_ = std::min(data_.find('"', position_), data_.size());
    if (position_ == data_.size()) return std::nullopt;
    const auto found = data_.substr(start, position_++ - start);
    if (!is_plain_string(found)) return std::nullopt;
    return found;
  }

  // An integer or a decimal fraction short enough that no reader finds it out of range.
  bool number() {
    constexpr std::size_t max_size = 18;
    const auto start = position_;
    consume('-');
    if (!consume('0') && !digits()) return false;
    if (consume('.') && !digits()) return false;
    if (position_ < data_.size() && (data_[position_] == 'e' || data_[position_] == 'E')) return false;
    return position_ - start <= max_size;
  }

  bool digits() {
    const auto start = position_;
    while (position_ < data_.size() && data_[position_] >= '0' && data_[position_] <= '9') ++position_;
    return position_ > start;
  }

  bool word(std::string_view expected) {
    if (!data_.substr(position_).starts_with(expected)) return false;
    position_ += expected.size();
    return true;
  }

  bool consume(char byte) {
    if (position_ == data_.size() || data_[position_] != byte) return false;
    ++position_;
    return true;
  }

  void skip_whitespace() {
    while (position_ < data_.size() && (data_[position_] == ' ' || data_[position_] == '\n' ||
                                        data_[position_] == '\r' || data_[position_] == '\t')) {
      ++position_;
    }
  }

  std::string_view data_;
  std::size_t position_ = 0;
  PlainEvent event_;
  bool seen_choices_ = false, seen_delta_ = false, seen_finish_reason_ = false, seen_content_ = false;
};

// Nearly every event of a stream is the one before it with another piece of text: the same id, model and
// choice around it. Replacing one plain string of a JSON text by another leaves every other token as it was,
// so such an event reads as the one before did, and only its new text needs looking at.
class RepeatedEvent {
 public:
  // `data` read as a piece of text without a finish reason; `content` is that text, a part of `data`.
  void learn(std::string_view data, std::string_view content) {
    const auto begin = static_cast<std::size_t>(content.data() - data.data());
    before_.assign(data.substr(0, begin));
    after_.assign(data.substr(begin + content.size()));
  }

  // The text of `data`, when it is the event learned with another text.
  std::optional<std::string_view> content_of(std::string_view data) const {
    if (before_.empty() || data.size() < before_.size() + after_.size() || !data.starts_with(before_) ||
        !data.ends_with(after_)) {
      return std::nullopt;
    }
    const auto content = data.substr(before_.size(), data.size() - before_.size() - after_.size());
    if (!is_plain_string(content)) return std::nullopt;
    return content;
  }

 private:
  std::string before_;  // up to and with the quote that opens the text
  std::string after_;   // from the quote that closes it
};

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
    if (const auto content = repeated_.content_of(data)) {
      note_event(line);
      add_piece({}, *content, on_text);
      return {};
    }
    if (const auto plain = PlainEventScanner(data).scan()) {
      note_event(line);
      // A text of null has no place in `data`.
      if (plain->finish_reason.empty() && plain->content.data() != nullptr)
        repeated_.learn(data, plain->content);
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
  RepeatedEvent repeated_;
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

  // Reads the next chunk, and gives its size; at the end of the body it takes what stands after the last
  // line break.
  Result<std::size_t> read(ReadChunk read_chunk, core::TextCallback on_text) {
    const auto chunk = TRY(read_chunk());
    if (chunk.empty()) {
      ended_ = true;
      TRY(stream_.add_line(lines_.take_rest(), ChatStream::LineEnd::EndOfBody, on_text));
    }
    lines_.feed(chunk);
    return chunk.size();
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

Result<core::ModelResponse> read_to_end(StreamLines& lines, ReadChunk read_chunk, const Dialect& dialect,
                                        core::TextCallback on_text) {
  while (!TRY(lines.take(on_text))) TRY(lines.read(read_chunk, on_text));
  return std::move(lines).take_response(dialect);
}

// A read at least this large finds the reader behind a long reply.
constexpr std::size_t large_read = 32 * 1024;

}  // namespace

// A reply that comes piece by piece is read here. Once a read finds a long one waiting, the rest is read and
// its lines scanned on a thread of its own, while this one hands on the pieces already found: such a reply
// costs about as much to scan as to hand on. A short reply is not worth the thread, nor the wake-ups.
Result<core::ModelResponse> read_chat_stream(ReadChunk read_chunk, const Dialect& dialect,
                                             core::TextCallback on_text, std::stop_token stop) {
  StreamLines lines(stop);
  while (true) {
    if (TRY(lines.take(on_text))) return std::move(lines).take_response(dialect);
    if (TRY(lines.read(read_chunk, on_text)) >= large_read) break;
  }

  TextRelay relay;
  const auto read_on = [&] {
    const auto give = [&](std::string_view piece) { relay.give(piece); };
    const auto read_more = [&]() -> Result<std::string> {
      relay.flush();
      if (relay.abandoned()) return fail("nobody takes the stream any more");
      return read_chunk();
    };
    try {
      relay.finish(read_to_end(lines, read_more, dialect, give));
    } catch (const std::exception& exception) {
      relay.finish(fail("could not read the stream: {}", exception.what()));
    }
  };
  std::jthread reader;
  try {
    reader = std::jthread(read_on);
  } catch (const std::system_error&) {
    return read_to_end(lines, read_chunk, dialect, on_text);
  }
  return relay.hand_on(on_text, stop);
}

}  // namespace tavix::model_openai
