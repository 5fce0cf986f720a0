/*
 * Reads the JSON of one stream event in two ways. PlainEventScanner handles events that bring only
 * text or a finish reason, and returns views into the input without building JSON values. Where it
 * gives up, read_event goes through the full JSON reader, which also keeps errors, usage and tool
 * call fragments. Both take only the first choice, and they must agree on every event that the
 * scanner accepts.
 */
#include "compatible/stream_event.h"

#include <algorithm>
#include <utility>

#include <tavix/base/function_ref.h>
#include <tavix/base/text.h>
#include <tavix/json/reader.h>

namespace tavix::model_openai {
namespace {

// Calls back for each member of an object; a value of any other kind holds none.
Result<> each_member(json::Reader& reader, FunctionRef<Result<>(std::string_view key)> read_member) {
  // The value is still consumed, so the reader stands behind it and can go on.
  if (TRY(reader.peek()) != json::Kind::Object) return reader.skip();
  return reader.each_member(read_member);
}

Result<> read_delta(json::Reader& reader, ChatEvent& event) {
  return each_member(reader, [&](std::string_view key) -> Result<> {
    if (key == "content") {
      event.content = TRY(reader.take());
    } else if (key == "tool_calls") {
      // Cleared before the kind is checked, so if the key is given twice the last one replaces the
      // first, even when it is null.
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
      // A second "delta" replaces the first as a whole: {"content":"a"} followed by {} leaves no
      // content.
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

Result<> read_choices(json::Reader& reader, ChatEvent& event) {
  // A repeated "choices" starts over as well. The finish reason is reset here and not at "delta",
  // because it belongs to the choice.
  event.content = event.finish_reason = nullptr;
  event.tool_call_fragments.clear();
  if (TRY(reader.peek()) != json::Kind::Array) return reader.skip();
  bool first = true;
  // std::exchange yields true for the first element only; later choices are skipped but still have
  // to be read.
  return reader.each_element(
      [&] { return std::exchange(first, false) ? read_first_choice(reader, event) : reader.skip(); });
}

// Reads an event as read_plain_event says, from left to right; each step is false where the event is not
// one that it takes.
class PlainEventScanner {
 public:
  // The event found holds views into `data`, which must therefore outlive it.
  explicit PlainEventScanner(std::string_view data) : data_(data) {}

  std::optional<PlainEvent> scan() && {
    const bool plain = object([&](std::string_view key) {
      if (key == "choices") return once(seen_choices_) && choices();
      // An error or usage that is not null makes the scan fail, so that read_event can keep its
      // value.
      if (key == "error" || key == "usage") return word("null");
      return skip();
    });
    skip_whitespace();
    // Anything but whitespace after the object, as in "{} x", refuses the event.
    if (!plain || position_ != data_.size()) return std::nullopt;
    return event_;
  }

 private:
  // Well below the depth at which the reader refuses the text.
  static constexpr int max_depth = 64;

  bool choices() {
    bool first = true;
    return array([&] {
      if (!std::exchange(first, false)) return skip();
      return object([&](std::string_view key) {
        if (key == "delta") return once(seen_delta_) && delta();
        if (key == "finish_reason") return once(seen_finish_reason_) && text_or_null(event_.finish_reason);
        return skip();
      });
    });
  }

  bool delta() {
    return object([&](std::string_view key) {
      if (key == "content") return once(seen_content_) && text_or_null(event_.content);
      // Refused even when null or empty, since only read_event collects fragments.
      if (key == "tool_calls") return false;
      return skip();
    });
  }

  // Of a key given twice the last stands, which the reader sees to.
  static bool once(bool& seen) { return !std::exchange(seen, true); }

  // Null leaves the view empty, the same as "". The stream treats both as nothing to add.
  bool text_or_null(std::string_view& text) {
    if (position_ < data_.size() && data_[position_] == 'n') return word("null");
    const auto found = string();
    if (found) text = *found;
    return found.has_value();
  }

  // Any value, of which nothing is kept.
  bool skip() {
    if (position_ == data_.size()) return false;
    switch (data_[position_]) {
      case '"': return string().has_value();
      // Recursion here and for arrays is bounded by the depth check in items.
      case '{': return object([&](std::string_view) { return skip(); });
      case '[': return array([&] { return skip(); });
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
      // A key written with an escape fails in string(), so a known key in disguise is not passed
      // over as an unknown one.
      if (!key || !consume(':')) return false;
      skip_whitespace();
      return read_member(*key);
    });
  }

  template <typename ReadElement>
  bool array(ReadElement read_element) {
    return items('[', ']', read_element);
  }

  // The comma-separated items between `opening` and `closing`, one level deeper than what holds them.
  template <typename ReadItem>
  bool items(char opening, char closing, ReadItem read_item) {
    skip_whitespace();
    // The depth is tested before the bracket is taken: 64 nested levels pass and the 65th is
    // refused. The content of a usual event sits only four levels deep.
    if (depth_ == max_depth || !consume(opening)) return false;
    ++depth_;
    const bool read = items_until(closing, read_item);
    --depth_;
    return read;
  }

  template <typename ReadItem>
  bool items_until(char closing, ReadItem read_item) {
    skip_whitespace();
    // Only here may the closing bracket come without an item. After a comma the loop demands one,
    // so "[1,]" fails.
    if (consume(closing)) return true;
    while (true) {
      skip_whitespace();
      if (!read_item()) return false;
      skip_whitespace();
      if (consume(closing)) return true;
      if (!consume(',')) return false;
    }
  }

  // Without escapes and control characters, and valid UTF-8: then the string is its own text. One pass, as
  // is_plain_string checks it: most strings here are a few bytes long.
  std::optional<std::string_view> string() {
    if (!consume('"')) return std::nullopt;
    const auto start = position_;
    bool ascii = true;
    for (; position_ < data_.size(); ++position_) {
      const auto byte = static_cast<unsigned char>(data_[position_]);
      if (byte == '"') break;
      // Leaves the position in the middle of the string. That does no harm, as one failed step
      // fails the whole scan and nothing is tried again from there.
      if (byte < 0x20 || byte == '\\') return std::nullopt;
      ascii = ascii && byte < 0x80;
    }
    if (position_ == data_.size()) return std::nullopt;
    // The length uses the position of the closing quote, and the increment then steps past it. For
    // "ab" in quotes at 0, start is 1 and the quote is at 3, so the length is 2 and the scan goes
    // on at 4.
    const auto found = data_.substr(start, position_++ - start);
    if (!ascii && !text::is_valid_utf8(found)) return std::nullopt;
    return found;
  }

  // An integer or a decimal fraction short enough that no reader finds it out of range.
  bool number() {
    // Counts the sign and the point too. Eighteen nines are still below the limit of a signed
    // 64-bit integer.
    constexpr std::size_t max_size = 18;
    const auto start = position_;
    consume('-');
    // A leading zero stands alone: in "01" the number ends after "0", and the caller refuses the
    // "1" because it expects a comma or a closing bracket.
    if (!consume('0') && !digits()) return false;
    if (consume('.') && !digits()) return false;
    // Exponents are left to the full reader, since a few characters such as 1e999 can already be
    // out of range.
    if (position_ < data_.size() && (data_[position_] == 'e' || data_[position_] == 'E')) return false;
    return position_ - start <= max_size;
  }

  bool digits() {
    const auto start = position_;
    while (position_ < data_.size() && data_[position_] >= '0' && data_[position_] <= '9') ++position_;
    return position_ > start;
  }

  bool word(std::string_view expected) {
    // Does not look at what follows: "nullx" passes here and fails at the "x" in the caller.
    if (!data_.substr(position_).starts_with(expected)) return false;
    position_ += expected.size();
    return true;
  }

  bool consume(char byte) {
    // Moves only on a match, so callers can test for one byte and then try another.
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
  int depth_ = 0;
  PlainEvent event_;
  // One flag for each key whose value is kept or descended into; a second sighting makes once()
  // fail the scan.
  bool seen_choices_ = false, seen_delta_ = false, seen_finish_reason_ = false, seen_content_ = false;
};

}  // namespace

// Fails only where the JSON cannot be read. Valid JSON that is not an object, such as 5, gives an
// event with nothing in it. Of a key given twice the last value stands.
Result<ChatEvent> read_event(std::string_view data) {
  ChatEvent event;
  TRY(json::with_reader(data, [&](json::Reader& reader) {
    return each_member(reader, [&](std::string_view key) -> Result<> {
      if (key == "error") {
        event.error = TRY(reader.take());
      } else if (key == "usage") {
        event.usage = TRY(reader.take());
      } else if (key == "choices") {
        return read_choices(reader, event);
      } else {
        return reader.skip();
      }
      return {};
    });
  }));
  return event;
}

// No value does not mean that the text is broken, only that read_event has to decide.
std::optional<PlainEvent> read_plain_event(std::string_view data) {
  return PlainEventScanner(data).scan();
}

}  // namespace tavix::model_openai
