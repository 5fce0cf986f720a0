// Reading what an IMAP server says (RFC 3501), apart from any connection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tavix/base/function_ref.h>
#include <tavix/base/result.h>

namespace tavix::corporate_mail {

// No more of a message is ever fetched or kept.
inline constexpr std::size_t max_message_size = 131'072;

struct ImapResponse {
  // Its lines joined, with each literal's "{size}" standing for the literal.
  std::string text;
  // Each cut to max_message_size.
  std::vector<std::string> literals;
};

// Cuts a stream into responses. What one command's answer can make it hold is bounded.
class ImapReader {
 public:
  // The next bytes of the stream; empty at its end.
  using Source = FunctionRef<Result<std::string>()>;

  Result<> read_greeting(Source source);
  // The untagged responses up to the one with this tag, which must say OK.
  Result<std::vector<ImapResponse>> read_answer(std::string_view tag, Source source);

 private:
  Result<ImapResponse> read_response(Source source);
  Result<std::string> read_line(Source source);
  Result<std::string> read_literal(std::size_t size, Source source);
  Result<> receive(Source source);

  std::string buffer_;
  std::size_t answer_size_ = 0;
};

struct InboxStatus {
  std::uint32_t exists = 0;
  std::optional<std::uint32_t> uid_next;
  std::optional<std::uint32_t> uid_validity;
};

struct FetchedSection {
  std::uint32_t uid = 0;
  std::string bytes;
};

// The answers to EXAMINE, SEARCH and FETCH. Each passes over whatever else the server chose to mention.
InboxStatus inbox_status_in(std::span<const ImapResponse> answer);
std::vector<std::uint32_t> search_results_in(std::span<const ImapResponse> answer);
std::vector<FetchedSection> fetched_sections_in(std::span<const ImapResponse> answer);

}  // namespace tavix::corporate_mail
