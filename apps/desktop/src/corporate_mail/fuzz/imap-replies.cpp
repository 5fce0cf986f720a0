// What an IMAP server says to a session: its greeting, then the answers to three commands, read from one
// stream cut into chunks as the network might cut it. The first byte gives the size of the chunks, which
// must not change what is read.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <tavix/fuzzing/chunks.h>

#include "corporate_mail/imap_responses.h"

namespace tavix::corporate_mail {
namespace {

using fuzzing::Chunks;

// What a session makes of the stream, written out so that two readings can be compared.
std::string read_session(std::string_view stream, std::size_t chunk_size) {
  Chunks chunks(stream, chunk_size);
  ImapReader reader;
  std::string outcome;
  const auto note = [&](std::string_view tag, const auto& answer) {
    outcome += fmt::format("{}:{}\n", tag, answer ? "ok" : answer.error().message());
    return answer.has_value();
  };
  if (!note("greeting", reader.read_greeting(chunks))) return outcome;
  if (const auto answer = reader.read_answer("a1", chunks); note("a1", answer)) {
    const auto status = inbox_status_in(*answer);
    outcome += fmt::format("{} {} {}\n", status.exists, status.uid_next.value_or(0),
                           status.uid_validity.value_or(0));
  }
  if (const auto answer = reader.read_answer("a2", chunks); note("a2", answer)) {
    outcome += fmt::format("{}\n", fmt::join(search_results_in(*answer), " "));
  }
  if (const auto answer = reader.read_answer("a3", chunks); note("a3", answer)) {
    for (const auto& section : fetched_sections_in(*answer)) {
      if (section.bytes.size() > max_message_size) __builtin_trap();
      outcome += fmt::format("{} {}\n", section.uid, section.bytes);
    }
  }
  return outcome;
}

}  // namespace
}  // namespace tavix::corporate_mail

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto chunk_size = tavix::fuzzing::chunk_size_of(data[0]);
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  using tavix::corporate_mail::read_session;
  if (read_session(stream, chunk_size) != read_session(stream, stream.size() + 1)) __builtin_trap();
  return 0;
}
