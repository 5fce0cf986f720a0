// Finds the values in JSON text by its syntax alone, without reading them: for a message that the JSON
// reader refuses though it is JSON, as one with a lone surrogate in a text, nesting beyond the reader's limit
// or a number out of range, so that the refusal can say what it belongs to. Pure functions.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tavix::mcp {

struct JsonMember {
  std::string_view key;    // as written, in its quotes
  std::string_view value;  // as written
};

// Those of an object or an array, the whole of `text` but for white space; none when it is not one.
std::optional<std::vector<JsonMember>> members_of(std::string_view text);
std::optional<std::vector<std::string_view>> elements_of(std::string_view text);

// The value of the last member of that name, as the reader takes the last of a name.
std::optional<std::string_view> member_of(std::string_view object, std::string_view name);

}  // namespace tavix::mcp
