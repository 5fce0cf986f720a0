// One event of a Chat Completions stream, read both ways: the fast path either declines it or answers
// exactly what the reader answers.
#include <cstdlib>

#include "compatible/stream_event.h"

namespace tavix::model_openai {
namespace {

// A text of the fast path against the reader's value for it: null where the fast path has none.
bool same_text(std::string_view fast, const json::Value& read) {
  if (fast.data() == nullptr) return read.is_null();
  return read.is_string() && read.string_or() == fast;
}

void check_event(std::string_view data) {
  const auto plain = read_plain_event(data);
  if (!plain) return;
  const auto event = read_event(data);
  if (!event || !event->error.is_null() || !event->usage.is_null() || !event->tool_call_fragments.empty() ||
      !same_text(plain->content, event->content) || !same_text(plain->finish_reason, event->finish_reason)) {
    std::abort();
  }
}

}  // namespace
}  // namespace tavix::model_openai

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavix::model_openai::check_event(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
