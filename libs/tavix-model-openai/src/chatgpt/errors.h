#pragma once

#include <optional>
#include <string>

#include <tavix/json/value.h>

namespace tavix::model_openai {

// What is known about a failure beside the server's own account of it.
struct FailureContext {
  std::optional<int> status;  // none for a failure inside a stream
  std::string request_id;
  std::string usage_page;
};

// A sentence for the user. Of what the server wrote, only short identifiers are ever shown.
std::string chatgpt_error_message(const json::Value& body, const FailureContext& context);

}  // namespace tavix::model_openai
