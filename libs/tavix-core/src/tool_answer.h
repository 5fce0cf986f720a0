// How the outcome of a tool call is put to the model.
#pragma once

#include <optional>
#include <string>

#include <tavix/core/conversation.h>
#include <tavix/core/tools.h>

namespace tavix::core {

struct ToolAnswer {
  // Compact JSON of bounded length.
  std::string text;
  // The image that the output carried; it never reaches the model as text.
  std::optional<ImagePart> capture;
};

ToolAnswer answer_from_output(json::Value output);

// The reply to a call of a tool that `tools` lacks.
std::string missing_tool_answer(std::string_view error, const ToolRegistry& tools);

}  // namespace tavix::core
