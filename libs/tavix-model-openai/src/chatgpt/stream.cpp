#include "chatgpt/stream.h"

#include <utility>

#include <tavix/base/line_splitter.h>
#include <tavix/base/text.h>
#include <tavix/json/reader.h>

namespace tavix::model_openai {
namespace {

constexpr std::size_t max_event_size = std::size_t{16} << 20;

constexpr std::string_view interrupted = "The ChatGPT stream was interrupted. No tools were executed.";
constexpr std::string_view oversized = "ChatGPT returned an oversized stream event.";
constexpr std::string_view ended_early = "The ChatGPT stream ended without response.completed.";

// Cuts a body into server-sent events, holding no more than one of them.
class EventReader {
 public:
  explicit EventReader(std::stop_token stop) : stop_(std::move(stop)) {}

  // The data of the next event; empty at the end of the body.
  Result<std::string> next(ReadChunk read_chunk) {
    while (!at_end_) {
      if (stop_.stop_requested()) return fail(interrupted);
      const auto held = lines_.pending();
      if (const auto line = lines_.next_line()) {
        TRY(add_line(*line, held - lines_.pending()));
        if (text::trim_end(*line, "\r").empty() && !data_.empty()) break;
      } else if (data_.size() + held > max_event_size) {
        return fail(oversized);
      } else if (const auto chunk = TRY(read_chunk().or_fail(interrupted)); !chunk.empty()) {
        lines_.feed(chunk);
      } else {
        at_end_ = true;
        TRY(add_line(lines_.take_rest(), held));
      }
    }
    return std::exchange(data_, {});
  }

 private:
  Result<> add_line(std::string_view line, std::size_t size_with_line_break) {
    if (data_.size() + size_with_line_break > max_event_size) return fail(oversized);
    const auto data = text::strip_prefix(text::trim_end(line, "\r"), "data:");
    // Data is checked as it is read (read_responses_stream); the other lines are checked here.
    if (!data) return text::is_valid_utf8(line) ? Result<>() : fail(interrupted);
    if (!data_.empty()) data_ += '\n';
    data_ += text::strip_prefix(*data, " ").value_or(*data);
    return {};
  }

  std::stop_token stop_;
  LineSplitter lines_;
  std::string data_;
  bool at_end_ = false;
};

// What every event is asked first. Nearly all events are pieces of text, so their other members are checked
// and passed over rather than built.
struct EventHead {
  json::Value type;
  json::Value delta;
};

Result<EventHead> read_head(std::string_view data) {
  EventHead head;
  TRY(json::with_reader(data, [&](json::Reader& reader) -> Result<> {
    if (TRY(reader.peek()) != json::Kind::Object) return reader.skip();
    return reader.each_member([&](std::string_view key) -> Result<> {
      if (key == "type") {
        head.type = TRY(reader.take());
      } else if (key == "delta") {
        head.delta = TRY(reader.take());
      } else {
        return reader.skip();
      }
      return {};
    });
  }));
  return head;
}

bool is_text_delta(std::string_view type) {
  return type == "response.output_text.delta" || type == "response.refusal.delta";
}

}  // namespace

Result<json::Value> read_responses_stream(ReadChunk read_chunk, const FailureContext& context,
                                          core::TextCallback on_text, std::stop_token stop) {
  EventReader events(std::move(stop));
  while (true) {
    const auto data = TRY(events.next(read_chunk));
    if (data.empty() || text::trim(data) == "[DONE]") return fail(ended_early);
    // JSON that reads holds valid UTF-8 in its strings and nothing but ASCII elsewhere.
    const auto head = read_head(data);
    if (!head && !text::is_valid_utf8(data)) return fail(interrupted);
    if (!head) return fail("ChatGPT returned an invalid stream event.");
    const auto type = head->type.as_string();
    if (!type) return fail("ChatGPT returned an event without a type.");

    if (is_text_delta(*type)) {
      const auto delta = head->delta.as_string();
      if (!delta) return fail("ChatGPT returned an invalid text delta.");
      if (!delta->empty()) on_text(*delta);
      continue;
    }
    const auto event = TRY(json::parse(data));
    if (type == "response.completed") {
      if (event["response"]["status"] != "completed")
        return fail("ChatGPT returned an invalid completion status.");
      return event["response"];
    } else if (type == "response.incomplete") {
      return fail("ChatGPT returned an incomplete response. No tools were executed.");
    } else if (type == "response.failed") {
      return fail(chatgpt_error_message(event["response"], context));
    } else if (type == "error") {
      return fail(chatgpt_error_message(event, context));
    }
  }
}

}  // namespace tavix::model_openai
