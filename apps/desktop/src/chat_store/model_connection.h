#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tavix {

// A ChatGPT model is named "chatgpt:<connection id>:<model>".
inline constexpr std::string_view chatgpt_model_prefix = "chatgpt:";

struct ApiKeyConnection {
  std::string base_url;
  std::string api_key;  // clear text; empty for a server that asks for none
};

struct ChatGptConnection {
  std::string connection_id;
  std::string model;  // the name to request, without the prefix and the connection id
  bool background_allowed = false;
};

// The way to a model.
using ModelConnection = std::variant<ApiKeyConnection, ChatGptConnection>;

}  // namespace tavix
