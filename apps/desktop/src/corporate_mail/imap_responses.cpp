/*
 * Cuts the byte stream of an IMAP server into responses and picks the inbox status, search results
 * and message sections out of them. In ImapReader, receive fills buffer_, read_line and
 * read_literal take from its front, read_response joins their pieces, and read_answer collects
 * responses up to the tagged one. Bytes past the current answer stay in buffer_ for the next, so a
 * reader must stay with one stream. The functions at the end work on finished answers and skip
 * what does not fit.
 */
#include "corporate_mail/imap_responses.h"

#include <algorithm>

#include <tavix/base/text.h>

namespace tavix::corporate_mail {
namespace {

// Counts the bytes received during an answer, including the part of a long literal that is
// dropped.
constexpr std::size_t max_answer_size = 32 * 1024 * 1024;
constexpr std::size_t max_pieces = 10'000;  // responses in an answer, and literals in a response

// Takes `word` and the space after it off the front of `rest`, if it stands there in any case.
bool take_word(std::string_view& rest, std::string_view word) {
  // Without a space the word runs to the end, and the min below keeps the removal inside the text.
  // A mismatch leaves `rest` untouched, so callers can try one word after another.
  const auto first = rest.substr(0, rest.find(' '));
  if (!text::equals_ignoring_ascii_case(first, word)) return false;
  rest.remove_prefix(std::min(first.size() + 1, rest.size()));
  return true;
}

// Stops at the first byte that is no digit: "4392] next" gives 4392 and leaves "] next". The
// digits and the spaces after them are gone from `rest` even when they do not fit 32 bits.
std::optional<std::uint32_t> take_number(std::string_view& rest) {
  const auto digits = rest.substr(0, rest.find_first_not_of("0123456789"));
  rest = text::trim_start(rest.substr(digits.size()), " ");
  return text::parse_integer<std::uint32_t>(digits);
}

// Such a line ends in free text, in which braces announce nothing.
bool is_status(std::string_view line) {
  // `line` is a copy, so the words taken here are still there for the caller. A line that does not
  // begin with "*", such as a tagged reply, counts as status too.
  return !take_word(line, "*") || take_word(line, "OK") || take_word(line, "NO") || take_word(line, "BAD") ||
         take_word(line, "BYE");
}

std::optional<std::size_t> announced_literal(std::string_view line) {
  const auto brace = line.rfind('{');
  if (brace == std::string_view::npos || !line.ends_with('}')) return std::nullopt;
  // In "BODY[] {342}" the brace is at 7 and the size is 12, so the 12 - 7 - 2 = 3 characters from
  // 8 on are parsed. Braces around something other than a number announce no literal.
  return text::parse_integer<std::size_t>(line.substr(brace + 1, line.size() - brace - 2));
}

// The names and values in the parentheses of one FETCH response. Every step consumes something.
class FetchItems {
 public:
  FetchItems(std::string_view items, std::span<const std::string> literals)
      : rest_(items), literals_(literals) {}

  std::optional<FetchedSection> section() {
    std::optional<std::uint32_t> uid;
    std::optional<std::string> bytes;
    // Stops at the parenthesis that closes the FETCH list. Values of unwanted names are read as
    // well, because their literals must leave literals_ for the next one to match its place in the
    // text.
    while (!rest_.empty() && !rest_.starts_with(')')) {
      const auto name = text::to_ascii_lower(take_atom());
      if (name == "uid") {
        uid = take_number(rest_);
      } else if (auto value = take_value(); name.starts_with("body[")) {
        bytes = std::move(value);
      }
    }
    if (!uid || !bytes) return std::nullopt;
    return FetchedSection{*uid, std::move(*bytes)};
  }

 private:
  // Nothing for a value that is no string, such as NIL or a list.
  std::optional<std::string> take_value() {
    std::optional<std::string> value;
    std::size_t depth = 0;
    while (!rest_.empty()) {
      // Forgets a string found inside a list, so that a list as a whole yields nothing. For
      // "(\Seen)" the depth goes to 1, the atom is passed over, and the closing parenthesis brings
      // it back to 0 and ends the loop.
      value.reset();
      if (rest_.front() == '(') {
        ++depth;
        advance(1);
      } else if (rest_.front() == ')') {
        // This parenthesis closes the FETCH list itself and is left for section() to see.
        if (depth == 0) break;
        --depth;
        advance(1);
      } else if (rest_.front() == '"') {
        value = take_quoted();
      } else if (take_atom().starts_with('{') && !literals_.empty()) {
        // Literals are matched by order; the number in the braces is not looked at again.
        value = literals_.front();
        literals_ = literals_.subspan(1);
      }
      if (depth == 0) break;
    }
    return value;
  }

  std::string_view take_atom() {
    // The search starts at 1, so at least one character is taken even if it is a delimiter. That
    // keeps the loops above moving on malformed input.
    const auto atom = rest_.substr(0, rest_.find_first_of(" ()", 1));
    advance(atom.size());
    return atom;
  }

  std::string take_quoted() {
    std::string value;
    std::size_t position = 1;
    for (; position < rest_.size() && rest_[position] != '"'; ++position) {
      // A backslash makes the next character literal, so an escaped quote does not end the string.
      if (rest_[position] == '\\' && position + 1 < rest_.size()) ++position;
      value += rest_[position];
    }
    // Steps over the closing quote. If there is none, advance stops at the end of the text.
    advance(position + 1);
    return value;
  }

  void advance(std::size_t count) {
    rest_ = text::trim_start(rest_.substr(std::min(count, rest_.size())), " ");
  }

  std::string_view rest_;
  std::span<const std::string> literals_;
};

}  // namespace

Result<> ImapReader::read_greeting(Source source) {
  // The greeting is read as an answer whose tag is "*": "* OK ready" ends it well, while "* BYE"
  // is a refusal.
  TRY(read_answer("*", source));
  return {};
}

Result<std::vector<ImapResponse>> ImapReader::read_answer(std::string_view tag, Source source) {
  answer_size_ = 0;
  std::vector<ImapResponse> untagged;
  // The tagged response must come within the first 10,000, or the answer fails.
  while (untagged.size() < max_pieces) {
    auto response = TRY(read_response(source));
    if (std::string_view rest = response.text; take_word(rest, tag)) {
      if (!take_word(rest, "OK")) return fail("the server refused");
      return untagged;
    }
    untagged.push_back(std::move(response));
  }
  return fail("too many responses");
}

Result<ImapResponse> ImapReader::read_response(Source source) {
  auto line = TRY(read_line(source));
  ImapResponse response{.text = line};
  // Checked on the first line alone, since later lines continue the same response.
  if (is_status(line)) return response;
  while (const auto size = announced_literal(line)) {
    if (response.literals.size() == max_pieces) return fail("too many literals");
    response.literals.push_back(TRY(read_literal(*size, source)));
    // The line goes on after a literal and may announce another. "* 1 FETCH (UID 7 BODY[] {342}",
    // 342 bytes and ")" become one text ending in "{342})" and one literal.
    line = TRY(read_line(source));
    response.text += line;
  }
  return response;
}

Result<std::string> ImapReader::read_line(Source source) {
  auto end = buffer_.find('\n');
  while (end == std::string::npos) {
    // Only bytes that arrive from here on are searched, so a long line in small chunks is not
    // scanned again from its start.
    const auto searched = buffer_.size();
    TRY(receive(source));
    end = buffer_.find('\n', searched);
  }
  // Copied out before the erase, as the view points into buffer_.
  std::string line(text::trim_end(std::string_view(buffer_).substr(0, end), "\r"));
  buffer_.erase(0, end + 1);
  return line;
}

// The excess is read and dropped, so that one huge header does not hide the messages beside it.
Result<std::string> ImapReader::read_literal(std::size_t size, Source source) {
  std::string kept;
  while (size > 0) {
    if (buffer_.empty()) TRY(receive(source));
    const auto taken = std::min(size, buffer_.size());
    // Once `kept` is full this appends nothing, but the bytes still leave the buffer, so the next
    // line starts in the right place. Of 200,000 bytes, 131,072 are kept and 68,928 dropped.
    kept.append(buffer_, 0, std::min(taken, max_message_size - kept.size()));
    buffer_.erase(0, taken);
    size -= taken;
  }
  return kept;
}

Result<> ImapReader::receive(Source source) {
  const auto bytes = TRY(source());
  // An error here, not an empty success, is what ends the loops in read_line and read_literal when
  // the stream is over.
  if (bytes.empty()) return fail("the server closed the connection");
  answer_size_ += bytes.size();
  if (answer_size_ > max_answer_size) return fail("the answer is too large");
  buffer_ += bytes;
  return {};
}

InboxStatus inbox_status_in(std::span<const ImapResponse> answer) {
  InboxStatus status;
  for (const auto& response : answer) {
    std::string_view rest = response.text;
    if (!take_word(rest, "*")) continue;
    if (take_word(rest, "OK")) {
      // Reads "* OK [UIDNEXT 4392] ..."; a value the server does not give stays empty.
      if (take_word(rest, "[UIDNEXT")) status.uid_next = take_number(rest);
      if (take_word(rest, "[UIDVALIDITY")) status.uid_validity = take_number(rest);
    } else if (const auto count = take_number(rest); count && take_word(rest, "EXISTS")) {
      status.exists = *count;
    }
  }
  return status;
}

// Several SEARCH responses are joined in the order they came, unsorted. A bare "* SEARCH" adds
// nothing.
std::vector<std::uint32_t> search_results_in(std::span<const ImapResponse> answer) {
  std::vector<std::uint32_t> uids;
  for (const auto& response : answer) {
    std::string_view rest = response.text;
    if (!take_word(rest, "*") || !take_word(rest, "SEARCH")) continue;
    while (const auto uid = take_number(rest)) uids.push_back(*uid);
  }
  return uids;
}

std::vector<FetchedSection> fetched_sections_in(std::span<const ImapResponse> answer) {
  std::vector<FetchedSection> sections;
  for (const auto& response : answer) {
    std::string_view rest = response.text;
    // The number before FETCH is the position in the inbox, not the UID, and is dropped. The UID
    // comes from the items, and a response lacking it or a body string is left out.
    if (!take_word(rest, "*") || !take_number(rest) || !take_word(rest, "FETCH") || !rest.starts_with('(')) {
      continue;
    }
    if (auto section = FetchItems(rest.substr(1), response.literals).section()) {
      sections.push_back(std::move(*section));
    }
  }
  return sections;
}

}  // namespace tavix::corporate_mail
