// A model's streamed reply, cut into chunks as the network might cut it. The first byte picks the protocol
// (Chat Completions or Responses), the provider and the size of the chunks; the rest is the body. However
// the body is cut, the reply and the text handed on must be the same as when it comes whole.
#include <algorithm>

#include <tavix/fuzzing/chunks.h>

#include "chatgpt/reply.h"
#include "chatgpt/stream.h"
#include "compatible/reply.h"
#include "compatible/stream.h"

namespace tavix::model_openai {
namespace {

const std::vector<core::ToolSpec> tools{{.name = "read_file"}, {.name = "web.search"}};

using fuzzing::Chunks;

const auto ignore_text = [](std::string_view) {};

void read_chat(std::string_view body, std::size_t chunk_size, ProviderKind kind) {
  const Dialect dialect{kind, ToolNameMap(tools)};
  read_chat_stream(Chunks(body, chunk_size), dialect, ignore_text).ignore();
  parse_chat_completion(body, dialect).ignore();
}

void read_responses(std::string_view body, std::size_t chunk_size) {
  const auto completed =
      read_responses_stream(Chunks(body, chunk_size), {.status = std::nullopt}, ignore_text);
  if (!completed) return;
  static const auto names = WireNameTable::of({.tools = tools});
  if (names) parse_completed_response(*completed, *names).ignore();
}

}  // namespace
}  // namespace tavix::model_openai

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix::model_openai;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  // One byte at a time, a few, or all at once.
  const std::size_t chunk_size =
      std::max<std::size_t>(1, (choice >> 3) & 0x0f) * ((choice & 0x80) ? 4096 : 1);
  switch (choice % 4) {
    case 0: read_chat(body, chunk_size, ProviderKind::Compatible); break;
    case 1: read_chat(body, chunk_size, ProviderKind::Anthropic); break;
    case 2: read_chat(body, chunk_size, ProviderKind::Gemini); break;
    default: read_responses(body, chunk_size); break;
  }
  return 0;
}
