#include "json_spans.h"

#include <tavix/json/value.h>

namespace tavix::mcp {
namespace {

bool is_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Walks the values of one object or array. Brackets are counted, not matched, and texts are not read: enough
// to find where each value ends in text whose syntax holds.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (position_ < text_.size() && is_space(text_[position_])) ++position_;
  }

  bool consume(char byte) {
    skip_space();
    if (position_ == text_.size() || text_[position_] != byte) return false;
    ++position_;
    return true;
  }

  bool at_end() {
    skip_space();
    return position_ == text_.size();
  }

  std::optional<std::string_view> value() {
    skip_space();
    const auto start = position_;
    if (position_ == text_.size()) return std::nullopt;
    const char first = text_[position_];
    if (first == '"') {
      if (!skip_text()) return std::nullopt;
    } else if (first == '{' || first == '[') {
      if (!skip_nested()) return std::nullopt;
    } else {
      while (position_ < text_.size() && !is_space(text_[position_]) &&
             !std::string_view(",:]}[{\"").contains(text_[position_]))
        ++position_;
      if (position_ == start) return std::nullopt;
    }
    return text_.substr(start, position_ - start);
  }

 private:
  bool skip_text() {
    for (++position_; position_ < text_.size(); ++position_) {
      if (text_[position_] == '\\') {
        ++position_;
      } else if (text_[position_] == '"') {
        ++position_;
        return true;
      }
    }
    position_ = text_.size();
    return false;
  }

  bool skip_nested() {
    std::size_t depth = 0;
    while (position_ < text_.size()) {
      const char byte = text_[position_];
      if (byte == '"') {
        if (!skip_text()) return false;
        continue;
      }
      ++position_;
      if (byte == '{' || byte == '[') ++depth;
      if ((byte == '}' || byte == ']') && --depth == 0) return true;
    }
    return false;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

// Calls `take` for each item between `opening` and `closing`; false when the syntax fails.
template <typename Take>
bool each_item(std::string_view text, char opening, char closing, Take take) {
  Scanner scanner(text);
  if (!scanner.consume(opening)) return false;
  if (!scanner.consume(closing)) {
    do {
      if (!take(scanner)) return false;
    } while (scanner.consume(','));
    if (!scanner.consume(closing)) return false;
  }
  return scanner.at_end();
}

}  // namespace

std::optional<std::vector<JsonMember>> members_of(std::string_view text) {
  std::vector<JsonMember> members;
  const bool whole = each_item(text, '{', '}', [&](Scanner& scanner) {
    const auto key = scanner.value();
    if (!key || !key->starts_with('"') || !scanner.consume(':')) return false;
    const auto value = scanner.value();
    if (value) members.push_back({*key, *value});
    return value.has_value();
  });
  return whole ? std::optional(std::move(members)) : std::nullopt;
}

std::optional<std::vector<std::string_view>> elements_of(std::string_view text) {
  std::vector<std::string_view> elements;
  const bool whole = each_item(text, '[', ']', [&](Scanner& scanner) {
    const auto value = scanner.value();
    if (value) elements.push_back(*value);
    return value.has_value();
  });
  return whole ? std::optional(std::move(elements)) : std::nullopt;
}

std::optional<std::string_view> member_of(std::string_view object, std::string_view name) {
  std::optional<std::string_view> found;
  for (const auto& member : members_of(object).value_or(std::vector<JsonMember>())) {
    const auto key = json::parse(member.key);
    if (key && key->as_string() && *key->as_string() == name) found = member.value;
  }
  return found;
}

}  // namespace tavix::mcp
