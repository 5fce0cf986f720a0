#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tavix/core/conversation.h>
#include <tavix/json/writer.h>
#include <tavix/model_openai/provider.h>

#include "compatible/tool_names.h"

namespace tavix::model_openai {

// Gemini lists its models as "models/<id>" and takes them as "<id>".
std::string_view bare_gemini_model(std::string_view name);

// A tool call as a provider sends it, whole in a reply or pieced together from a stream.
struct WireToolCall {
  std::string id;
  std::string name;
  std::string arguments;
  json::Value extra_content;
};

// How one Chat Completions call speaks of tools, in both directions.
struct Dialect {
  ProviderKind kind;
  ToolNameMap names;

  void write_tool_definition(json::Writer& body, const core::ToolSpec& tool) const;
  // In both, `position` names a call that has no id.
  void write_tool_call(json::Writer& body, const core::ToolCall& call, std::uint64_t position) const;
  core::ToolCall tool_call_from_wire(const WireToolCall& call, std::uint64_t position) const;
};

}  // namespace tavix::model_openai
