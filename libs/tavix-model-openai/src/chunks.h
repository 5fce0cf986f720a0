#pragma once

#include <string>

#include <tavix/base/function_ref.h>
#include <tavix/base/result.h>

namespace tavix::model_openai {

// Waits for the next piece of a reply's body; empty at the end.
using ReadChunk = FunctionRef<Result<std::string>()>;

}  // namespace tavix::model_openai
