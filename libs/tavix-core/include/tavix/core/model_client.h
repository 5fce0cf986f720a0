// The one interface through which a chat model is asked for a turn, whichever provider answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/function_ref.h>
#include <tavix/core/conversation.h>
#include <tavix/core/detailed_error.h>
#include <tavix/core/tools.h>

namespace tavix::core {

enum class ReasoningEffort { None, Minimal, Low, Medium, High, XHigh, Max };
constexpr auto enum_names(ReasoningEffort) {
  using enum ReasoningEffort;
  return names<ReasoningEffort>({{None, "none"},
                                 {Minimal, "minimal"},
                                 {Low, "low"},
                                 {Medium, "medium"},
                                 {High, "high"},
                                 {XHigh, "xhigh"},
                                 {Max, "max"}});
}

// A setting that is absent is not sent, and the provider's default applies.
struct ModelRequest {
  std::string model;
  // Oldest first.
  std::vector<ModelMessage> messages;
  std::vector<ToolSpec> tools;
  std::optional<float> temperature;
  std::optional<std::uint32_t> max_tokens;
  std::optional<ReasoningEffort> reasoning_effort;
};

struct TokenUsage {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;

  TokenUsage& operator+=(const TokenUsage& other) {
    input_tokens += other.input_tokens;
    output_tokens += other.output_tokens;
    return *this;
  }
  bool operator==(const TokenUsage&) const = default;
};

struct ModelResponse {
  // Absent when the provider reported none.
  std::optional<TokenUsage> usage;
  std::string content;
  // Empty when `content` is the final answer.
  std::vector<ToolCall> tool_calls;
  std::optional<std::string> finish_reason;

  bool operator==(const ModelResponse&) const = default;
};

enum class ModelErrorKind {
  Provider,  // the call was made and failed
  Rejected,  // the request was unfit and was not carried out
};

class ModelError : public DetailedError<ModelErrorKind> {
 public:
  static ModelError provider(std::string detail);
  static ModelError rejected(std::string detail);

  using DetailedError::DetailedError;
};

// Both take the assistant's text fragment by fragment, on the thread of the model call. A TextCallback
// is lent for one call; a DeltaSink can be kept, and an empty one means that nobody listens.
using TextCallback = FunctionRef<void(std::string_view)>;
using DeltaSink = std::function<void(std::string_view)>;

// A value that a call sends as it is, where what the person is shown holds its stand-in; `label` says what it
// is where its source has a name ("the key of provider OpenAI"), and is empty otherwise.
struct HiddenValue {
  std::string stand_in;
  std::string label;

  bool operator==(const HiddenValue&) const = default;
};

// Every call blocks until the reply is complete or has failed, and keeps nothing of the request.
class ModelClient {
 public:
  virtual ~ModelClient() = default;

  virtual Result<ModelResponse, ModelError> complete(const ModelRequest& request) = 0;
  // The same, on a connection of its own.
  virtual Result<ModelResponse, ModelError> complete_detached(const ModelRequest& request) = 0;
  // Text that `on_text` received before a failure stays delivered.
  virtual Result<ModelResponse, ModelError> complete_streaming(const ModelRequest& request,
                                                               TextCallback on_text) = 0;
  // A reply's tool calls are the model's own words, and run as it wrote them. This is the copy of one that
  // may be kept, shown or sent to a model again.
  virtual ToolCall shown_call(ToolCall call) const { return call; }
  // The values that the call, as written, sends where its shown copy has their stand-ins: one for each.
  virtual std::vector<HiddenValue> hidden_in(const ToolCall&) const { return {}; }
};

}  // namespace tavix::core
