#pragma once

#include <string>
#include <string_view>

#include <tavix/base/function_ref.h>
#include <tavix/base/result.h>

namespace tavix::model_openai {

// Waits for the next piece of a reply's body; empty at the end.
using ReadChunk = FunctionRef<Result<std::string>()>;

// Why a reply ends when its call is stopped, in the same words as a stop during a read.
inline constexpr std::string_view stopped_reply = "the request was stopped";

}  // namespace tavix::model_openai
