// What an IMAP server says to a session: its greeting, then the answers to three commands, read from one
// stream cut into chunks as the network might cut it. The first byte gives the size of the chunks.
#include "corporate_mail/imap_responses.h"

namespace tavix::corporate_mail {
namespace {

class Chunks {
 public:
  Chunks(std::string_view stream, std::size_t size) : rest_(stream), size_(size) {}

  Result<std::string> operator()() {
    const auto chunk = rest_.substr(0, size_);
    rest_.remove_prefix(chunk.size());
    return std::string(chunk);
  }

 private:
  std::string_view rest_;
  std::size_t size_;
};

void read_session(std::string_view stream, std::size_t chunk_size) {
  Chunks chunks(stream, chunk_size);
  ImapReader reader;
  if (!reader.read_greeting(chunks)) return;
  if (const auto answer = reader.read_answer("a1", chunks)) inbox_status_in(*answer);
  if (const auto answer = reader.read_answer("a2", chunks)) search_results_in(*answer);
  if (const auto answer = reader.read_answer("a3", chunks)) {
    for (const auto& section : fetched_sections_in(*answer)) {
      if (section.bytes.size() > max_message_size) __builtin_trap();
    }
  }
}

}  // namespace
}  // namespace tavix::corporate_mail

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk_size = data[0] < 128 ? data[0] % 16 + 1 : 4096;
  tavix::corporate_mail::read_session({reinterpret_cast<const char*>(data) + 1, size - 1}, chunk_size);
  return 0;
}
